#pragma once
// Rows a booking has read and decides on, written again by set-based statements that name
// them by the values read: a row changed or deleted at another desk meanwhile is not taken,
// and the count the statement gives back shows it.

#include "engine/bulk.h"
#include "engine/filter.h"

#include <QMap>

namespace billing {

inline constexpr qsizetype kTanda = 500; // rows named in one set-based statement

// The rows given (each its values in the order of `campos`) while they still hold those
// values; a blank value read is a blank field now.
inline engine::Filter talComoSeLeyeron(const QStringList &campos, const QList<QVariantList> &filas)
{
    const auto enBlanco = [](const QVariant &v) {
        return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    // grouped by which of their values are blank: the others name them
    QMap<QString, QList<QVariantList>> grupos;
    for (const QVariantList &f : filas) {
        QString blancos;
        QVariantList valores;
        for (qsizetype i = 0; i < campos.size(); ++i) {
            const bool b = enBlanco(f.value(i));
            blancos += b ? QLatin1Char('1') : QLatin1Char('0');
            if (!b)
                valores << f.value(i);
        }
        grupos[blancos] << valores;
    }
    engine::Filter todas = engine::Filter::inRows(campos, {});
    for (auto g = grupos.cbegin(); g != grupos.cend(); ++g) {
        QStringList conValor;
        engine::Filter blancos;
        for (qsizetype i = 0; i < campos.size(); ++i) {
            if (g.key()[i] == QLatin1Char('0'))
                conValor << campos[i];
            else
                blancos = blancos.isEmpty() ? engine::Filter::blank(campos[i])
                                            : blancos && engine::Filter::blank(campos[i]);
        }
        engine::Filter grupo = engine::Filter::inRows(conValor, g.value());
        if (!blancos.isEmpty())
            grupo = grupo && blancos;
        todas = g == grupos.cbegin() ? grupo : todas || grupo;
    }
    return todas;
}

// Deletes the rows read, named by the values read of `campos`, a batch a statement;
// false when fewer went than were read (one changed or went elsewhere meanwhile).
inline bool borrarLeidas(engine::Database &db, const QString &tabla, const QStringList &campos,
                         const QList<QVariantList> &filas)
{
    for (qsizetype i = 0; i < filas.size(); i += kTanda) {
        const QList<QVariantList> tanda = filas.mid(i, kTanda);
        if (engine::deleteRows(db, tabla, talComoSeLeyeron(campos, tanda)) != tanda.size())
            return false;
    }
    return true;
}

} // namespace billing
