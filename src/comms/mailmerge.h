#pragma once
// Letters to members from a document template: the merge component. It keeps the merge
// fields (columns) and one row of values per member, writes the data source of the kind in
// use into the temporary folder, reads it back and fills the template (see docmerge.h),
// announcing each step as a status text.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace comms {

class MailMergeError : public std::runtime_error {
public:
    explicit MailMergeError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

enum class DataSourceKind { Html = 0, WordTabs = 1, WordTable = 2 };

class MailMerge {
public:
    MailMerge() { clear(); }

    // The kinds as the merge dialog lists them.
    static QStringList kindNames();

    void clear();
    // The template: a full path of an existing file.
    void setDocument(const QString &path);
    QString document() const { return document_; }
    // Merge field names: a text split at each ";", names trimmed; read back joined with ";".
    void setColumns(const QString &columns);
    QString columns() const { return columns_.join(QLatin1Char(';')); }
    QStringList columnList() const { return columns_; }
    void addRow();
    void setValue(const QString &column, const QString &text);
    int rowCount() const { return int(rows_.size()); }
    const QList<QStringList> &rows() const { return rows_; }

    DataSourceKind kind = DataSourceKind::Html;
    bool hasLineBreaks() const { return lineBreaks_; }
    QString status() const { return status_; }
    std::function<void(const QString &)> onStatusMessage;

    // The HTML data source, Windows-1252 bytes.
    QByteArray htmlDataSource() const;
    static QString escapeHtml(const QString &text);

    // Writes the data source into tempFolder, fills the template from what it reads back and
    // writes the letters under a new name beside the template; returns their path.
    // Raises MailMergeError.
    QString merge(const QString &tempFolder);
    QString resultDocument() const { return result_; }

private:
    void setStatus(const QString &text);
    QList<QStringList> readDataSource(const QString &path) const;

    QStringList columns_;
    QList<QStringList> rows_;
    QString document_;
    QString status_;
    QString result_;
    bool lineBreaks_ = false;
};

} // namespace comms
