#pragma once
// A layout being designed: the report model and every change the designer makes to it,
// each one undoable. No widget here: the designer's window calls these operations and
// redraws from model() whenever changed() is emitted.
//
// Band and element names are unique in a layout, letter case ignored (run-time hooks find
// bands and elements by name); every operation that adds one gives it a free name.

#include "reports/engine/model.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace reports::designer {

// Where one element goes: its band and its rectangle there (millimetres).
struct Placement {
    QString element;
    QString band;
    QRectF rect;
};

enum class AlignMode { Left, Right, Top, Bottom, CenterHorizontal, CenterVertical };
enum class SizeMode { Width, Height, Both };

class LayoutDocument : public QObject {
    Q_OBJECT
public:
    explicit LayoutDocument(QObject *parent = nullptr);

    // A new layout: A4, a page header, a detail band and a page footer, printed even
    // without rows.
    static ReportModel newModel();

    // Starts over on a model (no undo history, not modified).
    void reset(const ReportModel &model);
    const ReportModel &model() const { return model_; }

    // ---- history
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    QString undoText() const { return undo_.isEmpty() ? QString() : undo_.last().label; }
    QString redoText() const { return redo_.isEmpty() ? QString() : redo_.last().label; }
    void undo();
    void redo();
    // Whether the model differs from the one last saved or loaded.
    bool isModified() const { return cleanDepth_ != undo_.size(); }
    void markSaved() { cleanDepth_ = int(undo_.size()); }

    // ---- names
    QString freeName(const QString &base) const;
    bool nameTaken(const QString &name, const QString &except = QString()) const;
    // The bands in the order they print on a page: page header, title, column header,
    // group headers, detail with its sub-details, group footers (innermost first),
    // summary, page footer; child bands right after their parent.
    QVector<int> printOrder() const;

    // ---- bands (false when nothing changed)
    QString addBand(BandType type, const QString &after = QString());
    bool removeBand(const QString &name);
    // Moves a band before (-1) or after (+1) the next band of the same type.
    bool moveBand(const QString &name, int direction);
    bool setBandHeight(const QString &name, double height);

    // ---- elements
    // Adds an element to a band; a taken or empty name gets a free one. Returns its name
    // (empty when the band does not exist).
    QString addElement(const QString &band, Element element);
    // A field element for `dataSet.field` dropped at pos on a band. A detail band of a
    // layout without data makes that dataset the report's.
    QString dropField(const QString &band, const QString &dataSet, const QString &field, QPointF pos);
    bool removeElements(const QStringList &names);
    bool moveElements(const QStringList &names, double dx, double dy);
    // Moves and resizes elements, also into other bands, in one step.
    bool place(const QVector<Placement> &placements);
    bool align(const QStringList &names, AlignMode mode);   // to the first one named
    bool sameSize(const QStringList &names, SizeMode mode); // as the first one named

    // Copies of the named elements, as text for the clipboard.
    QByteArray copy(const QStringList &names) const;
    // Adds the elements of a copy to a band, under free names. Returns their names.
    QStringList paste(const QString &band, const QByteArray &data, QPointF offset = QPointF());
    // Copies beside the originals, in their bands.
    QStringList duplicate(const QStringList &names);

    // ---- properties by key (see properties.h); an error message when refused
    QString setElementProperty(const QStringList &names, const QString &key, const QVariant &value);
    QString setBandProperty(const QString &band, const QString &key, const QVariant &value);
    QString setReportProperty(const QString &key, const QVariant &value);

    // Where an element is: band index and element index, or {-1, -1}.
    std::pair<int, int> locate(const QString &element) const;

signals:
    void changed();

private:
    // Runs one change on the model; it becomes a step of the history when it returns true.
    bool edit(const QString &label, const std::function<bool(ReportModel &)> &change);

    struct Step {
        QString label;
        ReportModel before;
        ReportModel after;
    };
    ReportModel model_;
    QVector<Step> undo_, redo_;
    int cleanDepth_ = 0;
};

// The base of the names given to new elements and bands ("Texto", "Detalle" ...).
QString elementBaseName(ElementKind kind);
QString bandBaseName(BandType type);
// The Spanish name of a band type, as the designer shows it.
QString bandTypeCaption(BandType type);
QString elementKindCaption(ElementKind kind);

} // namespace reports::designer
