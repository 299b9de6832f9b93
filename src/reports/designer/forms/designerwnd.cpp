/*
 * A dialog that edits a report layout. The LayoutDocument doc_ holds the model and its undo
 * history. DesignScene draws the model and reports selection and drops of fields or element kinds,
 * and PropertyPanel edits what is selected. Edits go through doc_, whose changed signal refreshes
 * the title and the undo and redo actions. Actions live in actions_ under their object names, and
 * the toolbars, menus and enabling code look them up by those names. Saving uses layoutTarget()
 * and saveLayout() in folder_. runDesigner() runs one window modally and returns the last saved
 * path; two static hooks can replace the name dialog and exec().
 */
#include "designerwnd.h"

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "designscene.h"
#include "engine/dataset.h"
#include "propertypanel.h"
#include "reports/designer/expressioncheck.h"
#include "reports/designer/layoutfiles.h"
#include "reports/dialogs/reportrun.h"
#include "reports/engine/report.h"
#include "reports/layouts/storedlayouts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports::designer {

namespace {

// When set, saveAs() takes the name from this function instead of a dialog. Because it is static,
// it serves every window.
std::function<QString(const QString &)> &nameAsker()
{
    static std::function<QString(const QString &)> f;
    return f;
}

// When set, runDesigner() calls it with the window instead of exec().
std::function<void(DesignerWindow &)> &hook()
{
    static std::function<void(DesignerWindow &)> f;
    return f;
}

// What was copied last, for every designer window of the program.
QByteArray &clipboard()
{
    // This is not the system clipboard but a byte block from doc_.copy(), given back to
    // doc_.paste().
    static QByteArray data;
    return data;
}

// Fields are dragged from the data list as "dataset\nfield".
class DataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("application/x-kestrova-campo")}; }
    // Only field rows, whose parent is a dataset row, can be dragged. The payload uses the field
    // name stored under UserRole, not the shown text with its suffix, e.g. "clientes\nnombre".
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || !items.first()->parent())
            return nullptr;
        auto *d = new QMimeData;
        d->setData(QStringLiteral("application/x-kestrova-campo"),
                   (items.first()->parent()->text(0) + QLatin1Char('\n') + items.first()->data(0, Qt::UserRole).toString())
                       .toUtf8());
        return d;
    }
};

// Element kinds are dragged from the palette by their number.
class Palette : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("application/x-kestrova-elemento")}; }
    // The first selected kind travels as the decimal text of its enum value.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto *d = new QMimeData;
        d->setData(QStringLiteral("application/x-kestrova-elemento"),
                   QByteArray::number(items.first()->data(Qt::UserRole).toInt()));
        return d;
    }
};

// The palette lists the kinds in this order.
const QList<ElementKind> kKinds{ElementKind::Text,   ElementKind::Field,  ElementKind::Calculated,
                                ElementKind::Sum,    ElementKind::Count,  ElementKind::System,
                                ElementKind::Image,  ElementKind::Shape,  ElementKind::Barcode};

} // namespace

void DesignerWindow::setNameAsker(std::function<QString(const QString &)> asker) { nameAsker() = std::move(asker); }
void DesignerWindow::setRunHook(std::function<void(DesignerWindow &)> h) { hook() = std::move(h); }
std::function<void(DesignerWindow &)> DesignerWindow::runHook() { return hook(); }

// Order matters here: the scene needs doc_'s model, and the toolbars need buildActions() to have
// filled actions_. updateState() and selectionChanged() at the end set the title and enable the
// actions for the empty selection.
DesignerWindow::DesignerWindow(const QString &folder, QWidget *parent) : QDialog(parent), folder_(folder)
{
    setObjectName(QStringLiteral("disenador"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 700); // the smallest screen (1024 x 768) shows it whole

    doc_.reset(LayoutDocument::newModel());
    scene_ = new DesignScene(doc_, this);
    view_ = new QGraphicsView(scene_, this);
    view_->setObjectName(QStringLiteral("lienzo"));
    view_->setDragMode(QGraphicsView::RubberBandDrag);
    view_->setRubberBandSelectionMode(Qt::IntersectsItemShape);
    view_->setBackgroundBrush(QColor(128, 128, 128));
    view_->setAcceptDrops(true);
    // Key presses may reach either the view or its viewport, so both are filtered for the arrow
    // and Delete keys.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);

    palette_ = new Palette(this);
    palette_->setObjectName(QStringLiteral("paleta"));
    palette_->setDragEnabled(true);
    for (ElementKind k : kKinds) {
        auto *item = new QListWidgetItem(elementKindCaption(k), palette_);
        item->setData(Qt::UserRole, int(k));
    }
    // Activating a palette item adds that kind to currentBand().
    connect(palette_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { addElement(ElementKind(item->data(Qt::UserRole).toInt())); });

    data_ = new DataTree(this);
    data_->setObjectName(QStringLiteral("datos"));
    data_->setHeaderLabel(QStringLiteral("Datos"));
    data_->setDragEnabled(true);
    fillDataTree();

    panel_ = new PropertyPanel(doc_, this);
    // These read core::dm1 each time they run, so without a data module the panel gets empty
    // lists.
    panel_->dataSetNames = [] { return core::dm1 ? core::dm1->datasetNames() : QStringList(); };
    panel_->fieldNames = [](const QString &ds) {
        QStringList names;
        engine::DataSet *d = core::dm1 ? core::dm1->dataset(ds) : nullptr;
        for (int i = 0; d && i < d->fieldCount(); ++i)
            names << d->field(i).name();
        return names;
    };
    // Fields written without a dataset are looked up in the dataset the panel passes.
    panel_->checkExpression = [](const QString &text, const QString &dataSet) {
        return checkExpression(text, dataSet, dataModuleHasField);
    };
    connect(panel_, &PropertyPanel::refused, this, &DesignerWindow::tell);
    auto *panelScroll = new QScrollArea(this);
    panelScroll->setWidgetResizable(true);
    panelScroll->setWidget(panel_);

    auto *left = new QSplitter(Qt::Vertical, this);
    left->addWidget(palette_);
    left->addWidget(data_);
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(view_);
    split->addWidget(panelScroll);
    // Index 1 is the canvas, which takes any extra width.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 560, 250});

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barra"));
    // bands, alignment and the view's settings on a second row, so that no button hides
    // behind an arrow
    auto *viewBar = new QToolBar(this);
    viewBar->setObjectName(QStringLiteral("barravista"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(bar);
    lay->addWidget(viewBar);
    lay->addWidget(split, 1);

    buildActions();
    // A null entry becomes a separator.
    for (const char *n : std::initializer_list<const char *>{"guardar", "guardarcomo", "previa", nullptr, "deshacer",
                                                             "rehacer", nullptr, "cortar", "copiar", "pegar",
                                                             "duplicar", "suprimir", nullptr}) {
        if (n)
            bar->addAction(actions_.value(QString::fromLatin1(n)));
        else
            bar->addSeparator();
    }
    auto *alignMenu = new QMenu(this);
    for (const char *n : std::initializer_list<const char *>{"alinizq", "alinder", "alinarriba", "alinabajo",
                                                             "alincentroh", "alincentrov", nullptr, "mismoancho",
                                                             "mismoalto", "mismotamano"})
        n ? void(alignMenu->addAction(actions_.value(QString::fromLatin1(n)))) : void(alignMenu->addSeparator());
    auto *alignButton = new QToolButton(this);
    alignButton->setObjectName(QStringLiteral("alinear"));
    alignButton->setText(QStringLiteral("Alinear"));
    alignButton->setMenu(alignMenu);
    alignButton->setPopupMode(QToolButton::InstantPopup);
    viewBar->addWidget(alignButton);

    auto *bandMenu = new QMenu(this);
    // One entry per band type from Title to PageFooter, in the enum's order, named "banda_" plus
    // the lower-case base name.
    for (int t = int(BandType::Title); t <= int(BandType::PageFooter); ++t) {
        QAction *a = bandMenu->addAction(bandTypeCaption(BandType(t)));
        a->setObjectName(QStringLiteral("banda_") + bandBaseName(BandType(t)).toLower());
        connect(a, &QAction::triggered, this, [this, t] { addBand(BandType(t)); });
    }
    auto *bandButton = new QToolButton(this);
    bandButton->setObjectName(QStringLiteral("nuevabanda"));
    bandButton->setText(QStringLiteral("Banda"));
    bandButton->setToolTip(QStringLiteral("Añadir banda"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    viewBar->addWidget(bandButton);
    for (const char *n : {"borrarbanda", "subirbanda", "bajarbanda"})
        viewBar->addAction(actions_.value(QString::fromLatin1(n)));
    viewBar->addSeparator();

    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    // Item data holds the percent; 0 stands for fitting the page width. Index 2 is 100 %.
    for (int z : {50, 75, 100, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(z), z);
    zoomBox_->addItem(QStringLiteral("Ancho de página"), 0);
    zoomBox_->setCurrentIndex(2);
    connect(zoomBox_, &QComboBox::activated, this, [this](int i) { setZoom(zoomBox_->itemData(i).toInt()); });
    viewBar->addWidget(new QLabel(QStringLiteral("Zoom "), this));
    viewBar->addWidget(zoomBox_);
    auto *gridOn = new QCheckBox(QStringLiteral("Rejilla"), this);
    gridOn->setObjectName(QStringLiteral("rejilla"));
    gridOn->setChecked(true);
    gridStep_ = new QDoubleSpinBox(this);
    gridStep_->setObjectName(QStringLiteral("pasorejilla"));
    gridStep_->setRange(0.5, 20);
    gridStep_->setSingleStep(0.5);
    gridStep_->setSuffix(QStringLiteral(" mm"));
    gridStep_->setValue(1);
    // Unchecking sets the grid to 0, which turns it off; a new step applies only while the box is
    // checked.
    connect(gridOn, &QCheckBox::toggled, this, [this](bool on) { scene_->setGrid(on ? gridStep_->value() : 0); });
    connect(gridStep_, &QDoubleSpinBox::valueChanged, this, [this, gridOn](double v) {
        if (gridOn->isChecked())
            scene_->setGrid(v);
    });
    viewBar->addSeparator();
    viewBar->addWidget(gridOn);
    viewBar->addWidget(gridStep_);

    // Each change signal of the document refreshes the title and the undo and redo actions.
    connect(&doc_, &LayoutDocument::changed, this, &DesignerWindow::updateState);
    connect(scene_, &QGraphicsScene::selectionChanged, this, &DesignerWindow::selectionChanged);
    connect(scene_, &DesignScene::fieldDropped, this,
            [this](const QString &band, const QString &ds, const QString &field, QPointF pos) {
                dropField(band, ds, field, pos);
            });
    connect(scene_, &DesignScene::kindDropped, this,
            [this](const QString &band, int kind, QPointF pos) { addElement(ElementKind(kind), band, pos); });
    setZoom(100);
    updateState();
    selectionChanged();
}

QAction *DesignerWindow::action(const QString &name) const { return actions_.value(name); }

// Actions with a shortcut are also added to the window with WidgetWithChildrenShortcut, so the key
// works while focus is anywhere inside the designer. The others are reached only through toolbars
// and menus. Each action is stored under its object name.
void DesignerWindow::buildActions()
{
    auto add = [this](const char *name, const QString &text, const std::function<void()> &slot,
                      const QKeySequence &key = QKeySequence()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        actions_.insert(a->objectName(), a);
        return a;
    };
    add("guardar", QStringLiteral("Guardar"), [this] { save(); }, QKeySequence::Save);
    add("guardarcomo", QStringLiteral("Guardar como"), [this] { saveAs(); });
    add("previa", QStringLiteral("Vista previa"), [this] { preview(); });
    add("deshacer", QStringLiteral("Deshacer"), [this] { undo(); }, QKeySequence::Undo);
    add("rehacer", QStringLiteral("Rehacer"), [this] { redo(); }, QKeySequence::Redo);
    add("cortar", QStringLiteral("Cortar"), [this] { cut(); }, QKeySequence::Cut);
    add("copiar", QStringLiteral("Copiar"), [this] { copy(); }, QKeySequence::Copy);
    add("pegar", QStringLiteral("Pegar"), [this] { paste(); }, QKeySequence::Paste);
    add("duplicar", QStringLiteral("Duplicar"), [this] { duplicate(); }, QKeySequence(Qt::CTRL | Qt::Key_D));
    add("suprimir", QStringLiteral("Suprimir"), [this] { deleteSelection(); });
    add("alinizq", QStringLiteral("Alinear a la izquierda"), [this] { alignSelection(AlignMode::Left); });
    add("alinder", QStringLiteral("Alinear a la derecha"), [this] { alignSelection(AlignMode::Right); });
    add("alinarriba", QStringLiteral("Alinear arriba"), [this] { alignSelection(AlignMode::Top); });
    add("alinabajo", QStringLiteral("Alinear abajo"), [this] { alignSelection(AlignMode::Bottom); });
    add("alincentroh", QStringLiteral("Centrar en horizontal"), [this] { alignSelection(AlignMode::CenterHorizontal); });
    add("alincentrov", QStringLiteral("Centrar en vertical"), [this] { alignSelection(AlignMode::CenterVertical); });
    add("mismoancho", QStringLiteral("Mismo ancho"), [this] { sameSize(SizeMode::Width); });
    add("mismoalto", QStringLiteral("Mismo alto"), [this] { sameSize(SizeMode::Height); });
    add("mismotamano", QStringLiteral("Mismo tamaño"), [this] { sameSize(SizeMode::Both); });
    add("borrarbanda", QStringLiteral("Borrar banda"), [this] { deleteBand(); });
    add("subirbanda", QStringLiteral("Subir banda"), [this] { moveBand(-1); });
    add("bajarbanda", QStringLiteral("Bajar banda"), [this] { moveBand(1); });
}

void DesignerWindow::fillDataTree()
{
    // The tree is cleared first, so calling this again rebuilds it instead of appending.
    data_->clear();
    if (!core::dm1)
        return;
    for (const QString &name : core::dm1->datasetNames()) {
        engine::DataSet *ds = core::dm1->dataset(name);
        if (!ds)
            continue;
        auto *top = new QTreeWidgetItem(data_, {name});
        // Dataset rows are enabled but neither selectable nor draggable, which leaves only field
        // rows to drag.
        top->setFlags(Qt::ItemIsEnabled);
        for (int i = 0; i < ds->fieldCount(); ++i) {
            const engine::Field &f = ds->field(i);
            QString shown = f.name();
            if (f.kind() == engine::FieldKind::Lookup)
                shown += QStringLiteral(" (búsqueda)");
            else if (f.kind() == engine::FieldKind::Calculated)
                shown += QStringLiteral(" (calculado)");
            auto *item = new QTreeWidgetItem(top, {shown});
            item->setData(0, Qt::UserRole, f.name());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
}

void DesignerWindow::newLayout()
{
    // An empty path makes the next save() ask for a name.
    path_.clear();
    doc_.reset(LayoutDocument::newModel());
    updateState();
    showPageStart();
}

bool DesignerWindow::openLayout(const QString &path)
{
    QString error;
    const auto model = loadLayout(path, &error);
    // On a load failure the message is shown and the window keeps the layout it had.
    if (!model) {
        tell(error);
        return false;
    }
    path_ = path;
    doc_.reset(*model);
    updateState();
    showPageStart();
    return true;
}

void DesignerWindow::tell(const QString &text)
{
    // Empty text is ignored, so callers may pass an error string whether or not it holds anything.
    if (!text.isEmpty())
        controls::Asker::instance().tell(text, QStringLiteral("Diseñador de informes"), controls::Icon::Warning);
}

void DesignerWindow::updateState()
{
    const QString name = path_.isEmpty() ? QStringLiteral("(nuevo)") : QFileInfo(path_).fileName();
    // For example, "Diseñador de informes - ventas *" for a modified file, or "(nuevo)" before the
    // first save.
    setWindowTitle(QStringLiteral("Diseñador de informes - %1%2").arg(name, doc_.isModified() ? QStringLiteral(" *") : QString()));
    actions_.value(QStringLiteral("deshacer"))->setEnabled(doc_.canUndo());
    actions_.value(QStringLiteral("rehacer"))->setEnabled(doc_.canRedo());
    actions_.value(QStringLiteral("deshacer"))->setToolTip(QStringLiteral("Deshacer %1").arg(doc_.undoText().toLower()));
    actions_.value(QStringLiteral("rehacer"))->setToolTip(QStringLiteral("Rehacer %1").arg(doc_.redoText().toLower()));
}

void DesignerWindow::selectionChanged()
{
    const QStringList els = scene_->selectedElements();
    // The band goes to the panel only when no element is selected. Cut, copy, duplicate and delete
    // need one element; alignment and same size need two or more.
    panel_->showSelection(els, els.isEmpty() ? scene_->selectedBand() : QString());
    const bool any = !els.isEmpty();
    for (const char *n : {"cortar", "copiar", "duplicar", "suprimir"})
        actions_.value(QString::fromLatin1(n))->setEnabled(any);
    for (const char *n : {"alinizq", "alinder", "alinarriba", "alinabajo", "alincentroh", "alincentrov", "mismoancho",
                          "mismoalto", "mismotamano"})
        actions_.value(QString::fromLatin1(n))->setEnabled(els.size() > 1);
}

// Picks the band that new and pasted elements go to: the selected band, else the band of the first
// selected element, else the first Detail band, else the first band. It is empty when there are no
// bands.
QString DesignerWindow::currentBand() const
{
    const QString band = scene_->selectedBand();
    if (!band.isEmpty())
        return band;
    const QStringList els = scene_->selectedElements();
    if (!els.isEmpty()) {
        const auto [b, i] = doc_.locate(els.first());
        if (b >= 0)
            return doc_.model().bands[b].name;
    }
    for (const Band &b : doc_.model().bands)
        if (b.type == BandType::Detail)
            return b.name;
    return doc_.model().bands.isEmpty() ? QString() : doc_.model().bands.first().name;
}

// ---------------------------------------------------------------- saving

bool DesignerWindow::save()
{
    // Without a path this goes through saveAs() and saveTo(), which set path_ and call save()
    // again.
    if (path_.isEmpty())
        return saveAs();
    QString error;
    if (!saveLayout(doc_.model(), path_, &error)) {
        tell(error);
        return false;
    }
    doc_.markSaved();
    // savedPath_ is what runDesigner() returns.
    savedPath_ = path_;
    updateState();
    return true;
}

bool DesignerWindow::saveAs()
{
    const QString current = path_.isEmpty() ? QString() : QFileInfo(path_).fileName();
    QString typed;
    if (nameAsker()) {
        typed = nameAsker()(current);
    } else {
        bool ok = false;
        typed = QInputDialog::getText(this, QStringLiteral("Guardar como"),
                                      QStringLiteral("Nombre del informe (se guarda en la carpeta de informes):"),
                                      QLineEdit::Normal, current, &ok);
        if (!ok)
            return false;
    }
    // An empty or blank name, from the dialog or the asker, saves nothing.
    if (typed.trimmed().isEmpty())
        return false;
    return saveTo(typed);
}

bool DesignerWindow::saveTo(const QString &typedName)
{
    QString error;
    const QString target = layoutTarget(folder_, typedName, &error);
    if (target.isEmpty()) {
        tell(error);
        return false;
    }
    // File names are compared without regard to case, so a target that differs from the open file
    // only in case counts as the same file and nothing is asked. Any other existing target needs a
    // Yes, with No as the default.
    const bool same = !path_.isEmpty() && QFileInfo(path_).fileName().compare(QFileInfo(target).fileName(), Qt::CaseInsensitive) == 0;
    if (!same && QFileInfo::exists(target)
        && controls::Asker::instance().ask(QStringLiteral("Ya existe el informe «%1». ¿Desea reemplazarlo?")
                                               .arg(QFileInfo(target).fileName()),
                                           QStringLiteral("Guardar como"), controls::Icon::Question,
                                           {controls::Button::Yes, controls::Button::No}, controls::Button::No)
               != controls::Button::Yes)
        return false;
    // If the save fails the old path comes back, so the title and the next save still point to the
    // file that was open.
    const QString previous = path_;
    path_ = target;
    if (!save()) {
        path_ = previous;
        updateState();
        return false;
    }
    return true;
}

bool DesignerWindow::askToKeepChanges()
{
    // Returns whether the window may go on. Yes saves and returns whether that worked, No drops
    // the changes, and Cancel keeps the window open.
    if (!doc_.isModified())
        return true;
    switch (controls::Asker::instance().ask(QStringLiteral("El informe tiene cambios sin guardar. ¿Desea guardarlos?"),
                                            QStringLiteral("Diseñador de informes"), controls::Icon::Question,
                                            {controls::Button::Yes, controls::Button::No, controls::Button::Cancel},
                                            controls::Button::Yes)) {
    case controls::Button::Yes:
        return save();
    case controls::Button::No:
        return true;
    default:
        return false;
    }
}

void DesignerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // the canvas takes its size as the window is shown, and a view centres what it shows
    // then: a layout opens on its page's first band, not on the middle of an empty sheet
    showPageStart();
    // This runs once more after the event loop has laid the window out.
    QTimer::singleShot(0, this, [this] { showPageStart(); });
}

void DesignerWindow::showPageStart()
{
    for (QScrollBar *bar : {view_->horizontalScrollBar(), view_->verticalScrollBar()})
        bar->setValue(bar->minimum());
}

void DesignerWindow::closeEvent(QCloseEvent *event)
{
    // closing_ is set once the user has agreed, so a later close or reject of the same window does
    // not ask again.
    if (!closing_ && !askToKeepChanges()) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
}

void DesignerWindow::reject()
{
    if (!closing_ && !askToKeepChanges())
        return;
    closing_ = true;
    QDialog::reject();
}

// ---------------------------------------------------------------- preview

void DesignerWindow::preview()
{
    // A failure to bind the data or to show the output ends in the same message.
    Report report(doc_.model());
    QString error;
    // the preview stands beside the designer: the layout can be changed with it open
    if (!bindDataModule(report, &error)
        || !outputReport(report, OutputKind::Preview, core::implistados, this, &error, PreviewMode::Modeless))
        tell(error);
}

// ---------------------------------------------------------------- editing

void DesignerWindow::undo() { doc_.undo(); }
void DesignerWindow::redo() { doc_.redo(); }

void DesignerWindow::copy()
{
    // When nothing is copied, the clipboard keeps what it held.
    const QByteArray data = doc_.copy(scene_->selectedElements());
    if (!data.isEmpty())
        clipboard() = data;
}

void DesignerWindow::cut()
{
    // Cut is a copy followed by a delete of the same selection.
    copy();
    deleteSelection();
}

void DesignerWindow::paste()
{
    // Pasted elements go into currentBand() and become the selection.
    const QStringList names = doc_.paste(currentBand(), clipboard());
    if (!names.isEmpty())
        scene_->selectElements(names);
}

void DesignerWindow::duplicate()
{
    // The copies become the selection.
    const QStringList names = doc_.duplicate(scene_->selectedElements());
    if (!names.isEmpty())
        scene_->selectElements(names);
}

// Deleting, aligning, sizing and nudging each act on the scene's current selection through one
// document call.
void DesignerWindow::deleteSelection() { doc_.removeElements(scene_->selectedElements()); }

void DesignerWindow::alignSelection(AlignMode mode) { doc_.align(scene_->selectedElements(), mode); }

void DesignerWindow::sameSize(SizeMode mode) { doc_.sameSize(scene_->selectedElements(), mode); }

void DesignerWindow::nudge(double dx, double dy) { doc_.moveElements(scene_->selectedElements(), dx, dy); }

QString DesignerWindow::addBand(BandType type)
{
    // The selected band, which may be empty, is passed to the document with the new type, and the
    // new band is then selected.
    const QString name = doc_.addBand(type, scene_->selectedBand());
    if (!name.isEmpty())
        scene_->selectBand(name);
    return name;
}

void DesignerWindow::deleteBand()
{
    const QString band = scene_->selectedBand();
    if (band.isEmpty()) {
        tell(QStringLiteral("Seleccione la banda que quiere borrar."));
        return;
    }
    doc_.removeBand(band);
}

void DesignerWindow::moveBand(int direction)
{
    const QString band = scene_->selectedBand();
    // -1 moves the band up and 1 moves it down; the moved band is selected again afterwards.
    if (!band.isEmpty() && doc_.moveBand(band, direction))
        scene_->selectBand(band);
}

QString DesignerWindow::addElement(ElementKind kind, const QString &band, QPointF pos)
{
    const QString target = band.isEmpty() ? currentBand() : band;
    if (target.isEmpty()) {
        tell(QStringLiteral("Añada antes una banda al informe."));
        return QString();
    }
    Element e;
    e.kind = kind;
    e.x = pos.x();
    e.y = pos.y();
    switch (kind) {
    case ElementKind::Text:
        e.text = QStringLiteral("Texto");
        break;
    case ElementKind::Shape:
        e.height = 0.5;
        e.shape = ShapeKind::HorizontalLine;
        break;
    case ElementKind::Image:
        e.width = 25;
        e.height = 25;
        break;
    case ElementKind::Barcode:
        e.width = 40;
        e.height = 12;
        break;
    case ElementKind::Sum:
    case ElementKind::Count:
    case ElementKind::Calculated:
        e.align = HAlign::Right;
        e.mask = kind == ElementKind::Count ? QStringLiteral("#,0") : QStringLiteral("#,0.00");
        break;
    default:
        break;
    }
    const QString name = doc_.addElement(target, e);
    if (name.isEmpty())
        return name;
    scene_->selectElements({name});
    // a new text is typed at once, in place
    if (kind == ElementKind::Text)
        editInPlace(name);
    return name;
}

void DesignerWindow::editInPlace(const QString &name)
{
    // Any edit still open is finished first, keeping what was typed.
    finishInPlace(true);
    const QRectF box = scene_->elementRect(name);
    const auto [b, i] = doc_.locate(name);
    // Nothing opens for an element with no rectangle on the scene, one missing from the model, or
    // one that is not a Text.
    if (box.isEmpty() || b < 0)
        return;
    const Element &e = doc_.model().bands[b].elements[i];
    if (e.kind != ElementKind::Text)
        return;
    // The line editor is a child of the viewport, made once and reused; the window filters its
    // keys and focus events.
    if (!inPlace_) {
        inPlace_ = new QLineEdit(view_->viewport());
        inPlace_->setObjectName(QStringLiteral("enlinea"));
        inPlace_->installEventFilter(this);
    }
    view_->ensureVisible(box, 10, 10);
    // The element's scene box is mapped to viewport pixels, then made at least 80 pixels wide and
    // as tall as the editor needs.
    QRect at = view_->mapFromScene(box).boundingRect();
    at.setHeight(std::max(at.height(), inPlace_->sizeHint().height()));
    at.setWidth(std::max(at.width(), 80));
    inPlace_->setGeometry(at);
    inPlace_->setText(e.text);
    inPlace_->selectAll();
    inPlaceName_ = e.name;
    // The name and starting text let finishInPlace() apply the result to the right element.
    inPlaceFrom_ = e.text;
    inPlace_->show();
    inPlace_->setFocus();
}

void DesignerWindow::finishInPlace(bool keep)
{
    if (!inPlace_ || inPlace_->isHidden())
        return;
    // Hiding and clearing come before the change, so the queued focus-out call that follows finds
    // the editor hidden and returns.
    const QString name = inPlaceName_, text = inPlace_->text();
    inPlaceName_.clear();
    inPlace_->hide();
    view_->setFocus();
    const auto [b, i] = doc_.locate(name);
    // a text changed meanwhile by other means (the property grid, undo) is left as it is
    if (!keep || b < 0 || doc_.model().bands[b].elements[i].text != inPlaceFrom_ || text == inPlaceFrom_)
        return;
    // setPropertyValue() works on the selection, so the edited element is selected first.
    scene_->selectElements({name});
    setPropertyValue(QStringLiteral("text"), text);
}

QString DesignerWindow::dropField(const QString &band, const QString &dataSet, const QString &field, QPointF pos)
{
    const QString name = doc_.dropField(band, dataSet, field, pos);
    // The document builds the field element at the drop point, and the new element is selected.
    if (!name.isEmpty())
        scene_->selectElements({name});
    return name;
}

QString DesignerWindow::setPropertyValue(const QString &key, const QVariant &value)
{
    // The change goes to the selected elements, else to the selected band, else to the report.
    const QStringList els = scene_->selectedElements();
    const QString band = scene_->selectedBand();
    QString error;
    if (!els.isEmpty())
        error = doc_.setElementProperty(els, key, value);
    else if (!band.isEmpty())
        error = doc_.setBandProperty(band, key, value);
    else
        error = doc_.setReportProperty(key, value);
    // After a successful rename the selection is set again by the new, trimmed name.
    if (error.isEmpty() && key == QLatin1String("name")) {
        if (!els.isEmpty())
            scene_->selectElements({value.toString().trimmed()});
        else if (!band.isEmpty())
            scene_->selectBand(value.toString().trimmed());
    }
    // Any error is shown to the user and also returned.
    tell(error);
    return error;
}

void DesignerWindow::selectElements(const QStringList &names) { scene_->selectElements(names); }
void DesignerWindow::selectBand(const QString &name) { scene_->selectBand(name); }
QStringList DesignerWindow::selectedElements() const { return scene_->selectedElements(); }

// ---------------------------------------------------------------- view

void DesignerWindow::setZoom(int percent)
{
    // Percents are kept between 50 and 400, so 30 becomes 50; 0 means fitting the page width.
    zoom_ = percent == 0 ? 0 : std::clamp(percent, 50, 400);
    // At 96 dpi a millimetre is about 3.78 pixels, so 100 % draws one millimetre as about 3.78
    // pixels.
    const double mmToPx = view_->logicalDpiX() / 25.4;
    double scale = zoom_ / 100.0 * mmToPx;
    if (zoom_ == 0)
        scale = std::max(50, view_->viewport()->width() - 20) / doc_.model().page.sheetWidth();
    view_->setTransform(QTransform::fromScale(scale, scale));
    const int index = zoomBox_->findData(zoom_);
    // A percent not in the list, such as 120, leaves the combo box as it was.
    if (index >= 0)
        zoomBox_->setCurrentIndex(index);
}

void DesignerWindow::setGrid(double step)
{
    scene_->setGrid(step);
    // The step box is set before the check box, so the toggled handler reads the new step when it
    // sets the grid again.
    if (step > 0)
        gridStep_->setValue(step);
    // findChild finds the grid check box by the object name set in the constructor.
    findChild<QCheckBox *>(QStringLiteral("rejilla"))->setChecked(step > 0);
}

double DesignerWindow::grid() const { return scene_->grid(); }

bool DesignerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Keys of the line editor are handled here before the editor sees them; everything else goes
    // on to it.
    if (watched == inPlace_) {
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                finishInPlace(true);
                return true;
            case Qt::Key_Escape:
                finishInPlace(false);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                return true; // not a move of the selection
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // clicking elsewhere keeps what was typed (after the click is over)
            QMetaObject::invokeMethod(this, [this] { finishInPlace(true); }, Qt::QueuedConnection);
        }
        return QDialog::eventFilter(watched, event);
    }
    if ((watched == view_ || watched == view_->viewport()) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Arrows move by the grid step, or by 0.5 when the grid is off. With no element selected,
        // the key goes on to its normal handling.
        const double step = scene_->grid() > 0 ? scene_->grid() : 0.5;
        double dx = 0, dy = 0;
        switch (k->key()) {
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        case Qt::Key_Up: dy = -step; break;
        case Qt::Key_Down: dy = step; break;
        case Qt::Key_Delete:
            deleteSelection();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
        }
        const QStringList els = scene_->selectedElements();
        if (els.isEmpty())
            return QDialog::eventFilter(watched, event);
        if (k->modifiers() & Qt::ShiftModifier) {
            // Shift and an arrow: the size, not the place
            QVector<Placement> sizes;
            for (const QString &n : els) {
                const auto [b, i] = doc_.locate(n);
                const Element &e = doc_.model().bands[b].elements[i];
                // Each size shrinks no lower than one step: a width of 1.5 with a step of 1 and
                // Shift+Left gives 1, and pressing again still gives 1.
                sizes.append({e.name, QString(), QRectF(e.x, e.y, std::max(step, e.width + dx), std::max(step, e.height + dy))});
            }
            // All the new sizes go to the document in one place() call.
            doc_.place(sizes);
        } else {
            nudge(dx, dy);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- run

QString runDesigner(const QString &folder, const QString &path, QWidget *parent)
{
    // Returns empty when the layout cannot be opened. Otherwise it returns the last path saved in
    // the window, which is empty if nothing was saved.
    DesignerWindow w(folder, parent);
    if (path.isEmpty())
        w.newLayout();
    else if (!w.openLayout(path))
        return QString();
    if (const auto h = DesignerWindow::runHook())
        h(w);
    else
        w.exec();
    return w.savedPath();
}

} // namespace reports::designer
