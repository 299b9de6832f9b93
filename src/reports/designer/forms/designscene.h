#pragma once
// The page of a layout drawn in millimetres: its bands as strips in the order they print,
// each element as a box that can be selected, moved and resized. Moves and resizes are
// handed to the document when the mouse is released; the scene is drawn again from the
// document after every change.

#include "reports/designer/layoutdocument.h"

#include <QGraphicsScene>
#include <QHash>
#include <QPointer>

namespace reports::designer {

class ElementItem;
class BandItem;

class DesignScene : public QGraphicsScene {
    Q_OBJECT
public:
    // Height of the caption strip above each band.
    static constexpr double kCaption = 5;

    explicit DesignScene(LayoutDocument &doc, QObject *parent = nullptr);
    ~DesignScene() override;

    LayoutDocument &document() { return doc_; }

    // Grid step in millimetres; 0 leaves positions free.
    void setGrid(double step);
    double grid() const { return grid_; }
    double snap(double value) const;

    // Draws everything again from the document, keeping the selection by name.
    void rebuild();

    // The selected elements by name, in the order they were selected; the selected band.
    QStringList selectedElements() const;
    QString selectedBand() const;
    void selectElements(const QStringList &names);
    void selectBand(const QString &name);

    // Where the columns after the first repeat the elements of a label layout's detail
    // band and its child bands (sheet millimetres), as they print across the page.
    QVector<QRectF> columnCopies() const { return copies_; }
    // An element's box on the sheet; empty when there is no such element.
    QRectF elementRect(const QString &name) const;

    // Where a band's body starts on the sheet; which band a sheet point falls in (its name
    // and the point relative to its body).
    QPointF bandOrigin(const QString &band) const;
    QString bandAt(QPointF scenePos, QPointF *local = nullptr) const;

    // Called by the items while the mouse moves them.
    QPointF snapItemPosition(const ElementItem *item, QPointF pos) const;
    void itemsMoved();
    void bandResized(const QString &band, double height);

signals:
    // A field or a palette kind dropped on a band (relative position, snapped).
    void fieldDropped(const QString &band, const QString &dataSet, const QString &field, QPointF pos);
    void kindDropped(const QString &band, int kind, QPointF pos);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    void selectionOrder();

    LayoutDocument &doc_;
    double grid_ = 1;
    bool rebuilding_ = false;
    struct BandPlace {
        QString name;
        QRectF body; // sheet millimetres
    };
    QVector<BandPlace> places_;
    QHash<QString, ElementItem *> items_; // lower-case names
    QVector<QRectF> copies_;
    QStringList order_;                   // selection order
};

} // namespace reports::designer
