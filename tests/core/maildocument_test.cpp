// The message a receipt or an invoice is e-mailed with, and the e-mail dialog as other
// screens reach it.

#include "core/forms/maildocument.h"

#include <gtest/gtest.h>

namespace {

// The arguments go in this order: kind, number, sender, recipient, attachment path, signature. The
// kind chooses RECIBO or FRA in the subject, and "nuestro Recibo" or "nuestra Factura" in the
// body. The last argument signs the text.
TEST(MailDocument, ReceiptsAndInvoicesGetTheirSubjectAndText)
{
    const struct {
        core::Documento kind;
        const char *subject, *text;
    } cases[] = {
        {core::Documento::Recibo, "RECIBO Nº A-0042",
         "Apreciado Sres:\r\nEn el fichero adjunto les remitimos nuestro Recibo nº A-0042\r\n\r\n"
         "Reciban un cordial saludo\r\nGIMNASIO OLIMPO"},
        {core::Documento::Factura, "FRA Nº A-0042",
         "Apreciado Sres:\r\nEn el fichero adjunto les remitimos nuestra Factura nº A-0042\r\n\r\n"
         "Reciban un cordial saludo\r\nGIMNASIO OLIMPO"},
    };
    for (const auto &c : cases) {
        const core::MailDocument m = core::mensajeDocumento(c.kind, QStringLiteral("A-0042"), QStringLiteral("gym@olimpo.es"),
                                                            QStringLiteral("ana@example.com"), QStringLiteral("/x/exportar/A-0042.pdf"),
                                                            QStringLiteral("GIMNASIO OLIMPO"));
        EXPECT_EQ(m.asunto, QString::fromUtf8(c.subject));
        EXPECT_EQ(m.texto, QString::fromUtf8(c.text));
        // Sender, recipient and attachment pass through unchanged.
        EXPECT_EQ(m.de, QStringLiteral("gym@olimpo.es"));
        EXPECT_EQ(m.para, QStringLiteral("ana@example.com"));
        EXPECT_EQ(m.fichero, QStringLiteral("/x/exportar/A-0042.pdf"));
    }
}

TEST(MailDocument, WithoutAMailDialogNothingRuns)
{
    // Registering an empty function leaves no dialog, and sending then reports false without doing
    // anything.
    core::registerMailDialog({});
    EXPECT_FALSE(core::hasMailDialog());
    EXPECT_FALSE(core::enviarPorEmail({}));
    int runs = 0;
    core::registerMailDialog([&runs](const core::MailDocument &) { ++runs; });
    EXPECT_TRUE(core::enviarPorEmail({}));
    EXPECT_EQ(runs, 1);
    // The registration is cleared again so other tests start with no dialog.
    core::registerMailDialog({});
}

} // namespace
