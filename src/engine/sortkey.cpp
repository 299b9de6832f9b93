#include "sortkey.h"

namespace engine {

QString nameSortKey(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0x00D1 || u == 0x00F1) { // Ñ ñ: after every N-word, before O
            out += QLatin1Char('N');
            out += QLatin1Char('{');
            continue;
        }
        if (u == 0x00C7 || u == 0x00E7) { // Ç ç sort with C
            out += QLatin1Char('C');
            continue;
        }
        if (u < 0x80) {
            out += c.toUpper();
            continue;
        }
        // Strip accents: decompose and keep the base letter.
        const QString d = QString(c).normalized(QString::NormalizationForm_D);
        const QChar base = d.isEmpty() ? c : d.at(0);
        out += base.toUpper();
    }
    return out;
}

} // namespace engine
