/*
 * Shows and edits the properties of the selection. showSelection keeps only the names still found
 * in the document, then rebuilds the editors when the selection changed or only refreshes their
 * values when it did not. build removes the old rows and creates one editor per property, each
 * wired to commit with its key. refresh rewrites values with signals blocked and skips the focused
 * editor. commit hands a changed value to the document and, when the document returns an error,
 * restores the editors and emits refused. loading_ is set while editors are filled, so any signal
 * they fire then is ignored by commit.
 */
#include "propertypanel.h"

#include "reports/designer/layoutdocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalBlocker>

namespace reports::designer {

namespace {

// Shows up to ten significant digits with a comma as the decimal mark, so 2.5 appears as "2,5".
QString numberText(double d)
{
    QString s = QString::number(d, 'g', 10);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// Accepts either decimal mark, so "2,5" and " 2.5 " both give 2.5. Text that is not a number is
// passed on as the original, untrimmed string rather than dropped.
QVariant numberValue(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(text);
}

} // namespace

PropertyPanel::PropertyPanel(LayoutDocument &doc, QWidget *parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("propiedades"));
    form_ = new QFormLayout(this);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    build();
}

// Names are matched without regard to case against every element of every band. The name set is
// built only when elements were asked for. A band that is gone becomes empty, and a band is kept
// only when no element survives. An unchanged selection only refreshes, so a focused editor keeps
// what is being typed.
void PropertyPanel::showSelection(const QStringList &elements, const QString &band)
{
    // still there? (undo may have taken them away)
    QSet<QString> names;
    if (!elements.isEmpty())
        for (const Band &band : doc_.model().bands)
            for (const Element &e : band.elements)
                names.insert(e.name.toLower());
    QStringList present;
    for (const QString &e : elements)
        if (names.contains(e.toLower()))
            present << e;
    const QString b = doc_.model().findBand(band) ? band : QString();
    const bool same = present == elements_ && b == band_;
    elements_ = present;
    band_ = present.isEmpty() ? b : QString();
    if (same) {
        refresh();
        return;
    }
    build();
}

QString PropertyPanel::expressionError() const { return expressionError_ ? expressionError_->text() : QString(); }

// Gives the element's own dataset when set, else the dataset of a sub-detail band, else the
// report's. Gives empty when nothing is selected or the first name is not found.
QString PropertyPanel::elementDataSet() const
{
    if (elements_.isEmpty())
        return QString();
    const auto [b, i] = doc_.locate(elements_.first());
    if (b < 0)
        return QString();
    const Band &band = doc_.model().bands[b];
    const Element &e = band.elements[i];
    if (!e.dataSet.isEmpty())
        return e.dataSet;
    return band.type == BandType::SubDetail ? band.dataSet : doc_.model().dataSet;
}

QString PropertyPanel::expressionDataSet() const
{
    if (!elements_.isEmpty())
        return elementDataSet();
    return doc_.model().dataSet; // group expressions read the report's rows
}

// With several elements selected, the first one's value is shown and compared. A band counts only
// when band_ is non-empty and still found.
QVariant PropertyPanel::currentValue(const QString &key) const
{
    const ReportModel &m = doc_.model();
    if (!elements_.isEmpty()) {
        const auto [b, i] = doc_.locate(elements_.first());
        return b < 0 ? QVariant() : elementValue(m.bands[b].elements[i], key);
    }
    if (const Band *b = m.findBand(band_); b && !band_.isEmpty())
        return bandValue(*b, key);
    return reportValue(m, key);
}

void PropertyPanel::build()
{
    loading_ = true;
    // an editor may be the one whose signal got us here: it goes once that is over
    while (form_->rowCount() > 0) {
        const QFormLayout::TakeRowResult row = form_->takeRow(0);
        for (QLayoutItem *item : {row.labelItem, row.fieldItem}) {
            if (!item)
                continue;
            if (QWidget *w = item->widget()) {
                // Disconnecting stops an old editor that is waiting for deletion from reaching
                // commit with its key, for example through editingFinished when it loses focus.
                disconnect(w, nullptr, this, nullptr);
                if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
                    disconnect(c->lineEdit(), nullptr, this, nullptr);
                w->hide();
                // Clearing the name leaves "prop_" + key to the new editor alone while the old one
                // still exists.
                w->setObjectName(QString());
                w->deleteLater();
            }
            delete item;
        }
    }
    editors_.clear();
    expressionError_ = nullptr;
    const ReportModel &m = doc_.model();
    QString heading;
    if (!elements_.isEmpty()) {
        // locate is not checked here because showSelection kept only names that were present.
        const auto [b, i] = doc_.locate(elements_.first());
        const Element &e = m.bands[b].elements[i];
        props_ = elementProperties(e.kind);
        // Several elements get a count as the heading, for example "3 elementos" for three.
        heading = elements_.size() == 1 ? elementKindCaption(e.kind)
                                        : QStringLiteral("%1 elementos").arg(elements_.size());
    } else if (!band_.isEmpty()) {
        props_ = bandProperties(m.findBand(band_)->type);
        heading = QStringLiteral("Banda");
    } else {
        props_ = reportProperties(m);
        heading = QStringLiteral("Informe");
    }
    auto *title = new QLabel(QStringLiteral("<b>%1</b>").arg(heading.toHtmlEscaped()), this);
    title->setObjectName(QStringLiteral("prop_titulo"));
    form_->addRow(title);
    for (const Property &p : props_) {
        const QString key = p.key;
        const QVariant v = currentValue(key);
        QWidget *w = nullptr;
        switch (p.type) {
        case PropertyType::Bool: {
            auto *c = new QCheckBox(this);
            c->setChecked(v.toBool());
            connect(c, &QCheckBox::toggled, this, [this, key](bool on) { commit(key, on); });
            w = c;
            break;
        }
        case PropertyType::Choice: {
            auto *c = new QComboBox(this);
            c->addItems(p.choices);
            // A Choice property is stored as the index into p.choices.
            c->setCurrentIndex(v.toInt());
            connect(c, &QComboBox::activated, this, [this, key](int i) { commit(key, i); });
            w = c;
            break;
        }
        case PropertyType::DataSet:
        case PropertyType::Field:
        case PropertyType::Band: {
            auto *c = new QComboBox(this);
            c->setEditable(p.type != PropertyType::Band);
            // The leading empty item lets the value be cleared.
            QStringList items{QString()};
            if (p.type == PropertyType::DataSet && dataSetNames)
                items += dataSetNames();
            else if (p.type == PropertyType::Field && fieldNames)
                items += fieldNames(elementDataSet());
            else if (p.type == PropertyType::Band)
                for (const Band &b : m.bands)
                    if (b.name.compare(band_, Qt::CaseInsensitive) != 0)
                        items << b.name;
            c->addItems(items);
            c->setCurrentText(v.toString());
            // activated covers picking from the list. editingFinished covers text typed into the
            // editable combos.
            connect(c, &QComboBox::activated, this, [this, key, c](int) { commit(key, c->currentText()); });
            if (c->lineEdit())
                connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, key, c] { commit(key, c->currentText()); });
            w = c;
            break;
        }
        case PropertyType::Number:
        case PropertyType::Integer:
        case PropertyType::Text:
        case PropertyType::Color:
        case PropertyType::Expression: {
            auto *e = new QLineEdit(this);
            const bool numeric = p.type == PropertyType::Number || p.type == PropertyType::Integer;
            e->setText(numeric ? numberText(v.toDouble()) : v.toString());
            connect(e, &QLineEdit::editingFinished, this, [this, key, e, numeric] {
                commit(key, numeric ? numberValue(e->text()) : QVariant(e->text()));
            });
            if (p.type == PropertyType::Expression) {
                expressionError_ = new QLabel(this);
                expressionError_->setObjectName(QStringLiteral("prop_%1_error").arg(key));
                expressionError_->setStyleSheet(QStringLiteral("color: #b00000"));
                expressionError_->setWordWrap(true);
                // Runs on each keystroke through textEdited, which setText does not fire, and once
                // when the editor is built. Blank text or a missing checkExpression clears the
                // message. Only the last Expression property keeps expressionError_.
                auto check = [this](const QString &text) {
                    if (expressionError_)
                        expressionError_->setText(checkExpression && !text.trimmed().isEmpty()
                                                      ? checkExpression(text, expressionDataSet())
                                                      : QString());
                };
                connect(e, &QLineEdit::textEdited, this, check);
                check(e->text());
            }
            w = e;
            break;
        }
        }
        w->setObjectName(QStringLiteral("prop_") + key);
        editors_.insert(key, w);
        form_->addRow(p.caption, w);
        // The error label gets its own row directly below its expression editor.
        if (p.type == PropertyType::Expression && expressionError_)
            form_->addRow(QString(), expressionError_);
    }
    loading_ = false;
}

void PropertyPanel::refresh()
{
    loading_ = true;
    for (const Property &p : props_) {
        QWidget *w = editors_.value(p.key);
        // The focused editor is skipped so a value still being typed is not overwritten.
        if (!w || w->hasFocus())
            continue;
        const QVariant v = currentValue(p.key);
        // Blocking stops setChecked from firing toggled and calling commit again.
        const QSignalBlocker block(w);
        if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setChecked(v.toBool());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            p.type == PropertyType::Choice ? c->setCurrentIndex(v.toInt()) : c->setCurrentText(v.toString());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(p.type == PropertyType::Number || p.type == PropertyType::Integer ? numberText(v.toDouble())
                                                                                          : v.toString());
    }
    loading_ = false;
}

void PropertyPanel::commit(const QString &key, const QVariant &value)
{
    if (loading_)
        return;
    // Adding 1 lets values near zero compare. qFuzzyCompare(0, 1e-15) is false, but 1 against 1 +
    // 1e-15 is equal, so tiny rounding differences count as no change.
    const QVariant now = currentValue(key);
    if (now == value || (now.typeId() == QMetaType::Double && value.typeId() == QMetaType::Double
                         && qFuzzyCompare(now.toDouble() + 1, value.toDouble() + 1)))
        return;
    QString error;
    if (!elements_.isEmpty()) {
        error = doc_.setElementProperty(elements_, key, value);
        if (error.isEmpty() && key == QLatin1String("name"))
            elements_ = {value.toString().trimmed()};
    } else if (!band_.isEmpty()) {
        error = doc_.setBandProperty(band_, key, value);
        if (error.isEmpty() && key == QLatin1String("name"))
            band_ = value.toString().trimmed();
        if (error.isEmpty() && key == QLatin1String("type")) {
            build(); // each type has its own properties
            return;
        }
    } else {
        const bool paper = key == QLatin1String("paper");
        error = doc_.setReportProperty(key, value);
        if (error.isEmpty() && paper) {
            build(); // custom paper shows its sides
            return;
        }
    }
    // On a refused value, refresh puts the document's values back in every editor except the
    // focused one, then the reason is emitted.
    if (!error.isEmpty()) {
        refresh();
        emit refused(error);
    }
}

} // namespace reports::designer
