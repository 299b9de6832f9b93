/*
 * Gives Qt's file chooser Spanish columns. An event filter on the application watches every
 * object's polish and show events. When the object is a QFileDialog that has no proxy model and no
 * "kestrovaSpanish" mark, the filter marks it and installs a proxy. That proxy rewrites the size,
 * type and date columns and passes every other cell through. useSpanish installs the filter once
 * and can install it again if it was destroyed.
 */
#include "spanishdialogs.h"

#include "platform/language.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>

namespace controls {

namespace {

// The file chooser's list with the columns Qt fills from the desktop's language: size,
// type and date of modification.
class SpanishFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text of columns 1 to 3 of a QFileSystemModel is rewritten; column 0, other
        // roles and any other source model go to the base class unchanged.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case 1:
            // Folders get an empty size cell; files get their size in the default QLocale's
            // format.
            return info.isDir() ? QString() : QLocale().formattedDataSize(files->size(source));
        case 2:
            if (info.isDir())
                return QStringLiteral("Carpeta");
            // A file "informe.pdf" is shown as "Archivo pdf"; a file with no suffix is shown as
            // "Archivo".
            return info.suffix().isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo %1").arg(info.suffix());
        default: {
            const QDateTime when = files->lastModified(source);
            return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
        }
        }
    }
};

// Gives each file chooser the Spanish list before it is first shown.
class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both polish and show are watched, so a dialog is caught even if one of the two comes
        // late; the property keeps a second event from installing a second proxy.
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QFileDialog *>(watched);
            // A dialog that already has its own proxy model is left alone.
            if (dialog && !dialog->proxyModel() && !dialog->property("kestrovaSpanish").toBool()) {
                dialog->setProperty("kestrovaSpanish", true);
                dialog->setProxyModel(new SpanishFileList(dialog));
            }
        }
        // Returning false lets every event go on to its object as usual.
        return false;
    }
};

} // namespace

bool useSpanish()
{
    const bool translated = platform::useSpanish();
    // The watcher is parented to the application, so it dies with it; the QPointer then reads
    // null, and a later call made under a new application installs a fresh watcher.
    static QPointer<FileDialogWatcher> watcher;
    // Called before any application object exists, no watcher is installed; a later call can still
    // install it.
    if (!watcher && QCoreApplication::instance()) {
        watcher = new FileDialogWatcher(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
    return translated;
}

} // namespace controls
