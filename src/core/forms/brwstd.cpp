/*
 * Extends the browse window with a grid that allows several selected rows, shows alternate row
 * colours and a row marker, and lets titles be clicked and dragged. The header's column order and
 * widths are read from the layout file on the first show and written back on every close, under
 * the window's object name in the Rejilla key; title clicks reach titleClick, which does nothing
 * here.
 */
#include "brwstd.h"

#include "controls/dbgrid.h"
#include "platform/settingsfiles.h"
#include "core/routines.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

namespace core {

Tbrwstd::Tbrwstd(const BrowseSetup &setup, QWidget *parent) : Twndbrowers(setup, parent)
{
    // "Personalizar Rejilla" sits before "Salir", hidden
    bperso_ = new QToolButton;
    bperso_->setObjectName(QStringLiteral("bperso"));
    bperso_->setToolTip(QStringLiteral("Personalizar Rejilla"));
    bperso_->setText(QStringLiteral("Rejilla"));
    bperso_->setFocusPolicy(Qt::NoFocus);
    QAction *before = nullptr;
    // The button goes in front of the Salir action; when that action is not found it is appended
    // at the end.
    for (QAction *a : bar_->actions())
        if (bar_->widgetForAction(a) == salir_)
            before = a;
    QAction *act = before ? bar_->insertWidget(before, bperso_) : bar_->addWidget(bperso_);
    // A widget in a toolbar is hidden through its action, so the button keeps its place but stays
    // unseen.
    act->setVisible(false);

    borrar_->setToolTip(QStringLiteral("Suprimir"));
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setAlternateRowColor(QColor(0xE4, 0xE4, 0xCD)); // 13493476
    grid_->setIndicator(true);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->horizontalHeader()->setMinimumHeight(25);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setSectionsMovable(true);
    connect(grid_, &controls::DBGrid::titleClicked, this,
            [this](int column, const QString &field) { titleClick(column, field); });
}

Tbrwstd::~Tbrwstd() = default;

void Tbrwstd::colorcolumna(const QString &fieldName)
{
    for (int i = 0; i < setup_.columns.size(); ++i)
        grid_->setTitleColor(i, setup_.columns[i].field == fieldName ? QColor(Qt::yellow)
                                                                       : controls::DataSetModel::fixedColor());
}

void Tbrwstd::titleClick(int, const QString &) {}

void Tbrwstd::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    Twndbrowers::keyPressEvent(e);
}

void Tbrwstd::showEvent(QShowEvent *e)
{
    // Restored once, before the base show runs its first indiceClick.
    if (!restored_) {
        restored_ = true;
        restoreColumns();
    }
    Twndbrowers::showEvent(e);
}

void Tbrwstd::closeEvent(QCloseEvent *e)
{
    // Saved before the base close, so the layout is written even when the window deletes itself
    // afterwards.
    saveColumns();
    Twndbrowers::closeEvent(e);
}

// The grid's column order and widths, under the window's name in the layout file.
void Tbrwstd::restoreColumns()
{
    // Without an object name there is no section to read or write.
    if (objectName().isEmpty())
        return;
    const platform::SettingsFiles files(directoriowindows());
    const QString state = files.layoutIni().readString(objectName(), QStringLiteral("Rejilla"));
    if (!state.isEmpty())
        grid_->horizontalHeader()->restoreState(QByteArray::fromBase64(state.toLatin1()));
}

void Tbrwstd::saveColumns()
{
    if (objectName().isEmpty())
        return;
    const platform::SettingsFiles files(directoriowindows());
    platform::IniFile ini = files.layoutIni();
    ini.writeString(objectName(), QStringLiteral("Rejilla"),
                    QString::fromLatin1(grid_->horizontalHeader()->saveState().toBase64()));
}

} // namespace core
