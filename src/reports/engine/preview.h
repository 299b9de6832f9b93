#pragma once
// The preview window: the pages of a report, zoom, page navigation, print and close.

#include "report.h"

#include <QDialog>

class QLabel;
class QComboBox;
class QScrollArea;
class QToolButton;

namespace reports {

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    // printerName: where "Imprimir" sends the pages (empty: the default printer).
    PreviewDialog(Document doc, const QString &printerName, QWidget *parent = nullptr);

    int currentPage() const { return page_; } // 0-based
    void showPage(int index);
    void setZoom(int percent);                // 0: fit the width
    int zoom() const { return zoom_; }
    const Document &document() const { return doc_; }

signals:
    void printFailed(const QString &message);

private:
    void refresh();
    void printPages();

    Document doc_;
    QString printerName_;
    int page_ = 0;
    int zoom_ = 100;
    QScrollArea *scroll_ = nullptr;
    QLabel *view_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
};

// Runs the report and shows its preview modally; returns false (with the message) when
// the report could not run or has no pages.
bool previewReport(Report &report, const QString &printerName, QWidget *parent = nullptr, QString *error = nullptr);

} // namespace reports
