#pragma once
// The report designer: a layout's page with its bands and elements, the palette of element
// kinds, the data module's datasets with their fields, and the property grid. Layouts are
// saved only into the report folder, under a bare file name.

#include "reports/designer/layoutdocument.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QTreeWidget;

namespace reports::designer {

class DesignScene;
class PropertyPanel;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    // folder: where layouts are saved (the report folder).
    explicit DesignerWindow(const QString &folder, QWidget *parent = nullptr);

    // A new layout, or the layout in a file; a file that is not a layout of ours shows
    // the reason and false.
    void newLayout();
    bool openLayout(const QString &path);

    LayoutDocument &document() { return doc_; }
    DesignScene *scene() const { return scene_; }
    PropertyPanel *properties() const { return panel_; }
    QGraphicsView *view() const { return view_; }
    QAction *action(const QString &name) const;

    QString filePath() const { return path_; }
    // The full name of the file last saved in this run (empty: none saved).
    QString savedPath() const { return savedPath_; }

    // ---- the toolbar's and the keyboard's work
    bool save();   // "Guardar": a new layout asks its name first
    bool saveAs(); // "Guardar como"
    // Saves under a typed name in the report folder (asking before replacing another file).
    bool saveTo(const QString &typedName);
    void preview(); // "Vista previa" of the layout as it stands, over the data module
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void duplicate();
    void deleteSelection();
    void alignSelection(AlignMode mode);
    void sameSize(SizeMode mode);
    void nudge(double dx, double dy); // moves the selection
    QString addBand(BandType type);   // after the selected band
    void deleteBand();
    void moveBand(int direction);
    // A new element of a kind on a band (the selected one when empty). A new text is
    // typed at once in an editor over its box on the page.
    QString addElement(ElementKind kind, const QString &band = QString(), QPointF pos = QPointF());
    // The editor over a text element's box: Enter (or leaving it) keeps what was typed,
    // Escape keeps the text the element had.
    void editInPlace(const QString &name);
    QLineEdit *inPlaceEditor() const { return inPlace_; }
    QString dropField(const QString &band, const QString &dataSet, const QString &field, QPointF pos);
    // Sets a property of the selection (elements, else the band, else the report); the
    // refusal's message is shown and returned.
    QString setPropertyValue(const QString &key, const QVariant &value);

    void selectElements(const QStringList &names);
    void selectBand(const QString &name);
    QStringList selectedElements() const;

    // 50 to 400 percent; 0 fits the page's width.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    void setGrid(double step); // 0: no grid
    double grid() const;

    // ---- for tests: the name typed in "Guardar como" (empty: cancelled); run instead of
    // showing the window modally
    static void setNameAsker(std::function<QString(const QString &current)> asker);
    static void setRunHook(std::function<void(DesignerWindow &)> hook);
    static std::function<void(DesignerWindow &)> runHook();

    // Leaving asks about unsaved changes (saving them, leaving them, or staying).
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Scrolls the canvas to the top left corner of the page, where a layout begins.
    void showPageStart();
    void buildActions();
    void fillDataTree();
    void updateState();
    void selectionChanged();
    QString currentBand() const;
    bool askToKeepChanges(); // false: stay in the designer
    void finishInPlace(bool keep);
    void tell(const QString &text);

    QString folder_;
    QString path_;
    QString savedPath_;
    LayoutDocument doc_;
    DesignScene *scene_ = nullptr;
    QGraphicsView *view_ = nullptr;
    PropertyPanel *panel_ = nullptr;
    QListWidget *palette_ = nullptr;
    QTreeWidget *data_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
    QLineEdit *inPlace_ = nullptr;
    QString inPlaceName_, inPlaceFrom_; // the element typed in, and its text then
    QDoubleSpinBox *gridStep_ = nullptr;
    QHash<QString, QAction *> actions_;
    int zoom_ = 100;
    bool closing_ = false;
};

// Runs the designer modally on a layout file (empty: a new layout). Returns the full name
// of the file saved last, empty when nothing was saved. A file that cannot be opened
// shows the reason and opens nothing.
QString runDesigner(const QString &folder, const QString &path, QWidget *parent = nullptr);

} // namespace reports::designer
