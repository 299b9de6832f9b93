/*
 * Parses an expression and checks each field it names with a lookup function. The data module's
 * lookup is dataModuleHasField().
 */
#include "expressioncheck.h"

#include "core/datamodule/datamodule.h"
#include "engine/dataset.h"

namespace reports::designer {

QString checkExpression(const QString &text, const QString &defaultDataSet, const FieldCheck &fieldExists)
{
    Expression e;
    try {
        e = Expression::parse(text);
    } catch (const ReportError &error) {
        return error.message();
    }
    // Fields are checked in the order the expression gives them, and the first failing one sets
    // the message.
    for (const FieldRef &f : e.fields()) {
        const QString ds = f.dataSet.isEmpty() ? defaultDataSet : f.dataSet;
        if (ds.isEmpty())
            return QStringLiteral("El campo «%1» no tiene datos: indique antes los datos del informe.").arg(f.field);
        if (!fieldExists(ds, f.field))
            return QStringLiteral("El campo «%1» no existe en «%2».").arg(f.field, ds);
    }
    return QString();
}

bool dataModuleHasField(const QString &dataSet, const QString &field)
{
    // Without a data module, or without a dataset of that name, the answer is false.
    engine::DataSet *ds = core::dm1 ? core::dm1->dataset(dataSet) : nullptr;
    return ds && ds->findField(field);
}

} // namespace reports::designer
