#pragma once
// A settings file of sections and "key=value" lines, read and written with the rules the
// program's settings files have always had:
//  - section and key names compare without regard to letter case, and may hold blanks
//    ("Data bits", "Impresora Ticket"); blanks around names and values are ignored;
//    a value wrapped in matching quotes loses them;
//  - the first occurrence of a key in a section wins;
//  - Booleans are written "1"/"0" and read as an integer that is not 0 (a missing or
//    unreadable value gives the default; "true"/"false" are also understood);
//  - integers may be decimal, "0x..." or "$..." hexadecimal; anything else gives the default;
//  - text on disk is single-byte Windows Western text (or UTF-8 for files of our own).
// Every read looks at the file as it is now and every write rewrites it at once (through a
// temporary file that replaces it), so nothing holds the file between operations. Lines the
// program does not change (comments, other sections, unknown keys, bytes that are not
// text) are written back byte for byte, with their own line ends.

#include <QString>
#include <QStringList>

namespace platform {

class IniFile {
public:
    enum class Encoding { Windows1252, Utf8 };

    explicit IniFile(const QString &path, Encoding encoding = Encoding::Windows1252);

    const QString &path() const { return path_; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    double readFloat(const QString &section, const QString &key, double def = 0.0) const;

    // Each returns false when the file could not be written (lastError() says why) or the
    // name cannot be written to an INI file (a line break, "=" in a key, "]" in a section).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool writeFloat(const QString &section, const QString &key, double value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    QString lastError() const { return lastError_; }

    // The integer rule on its own (shared with readers of other text).
    static bool parseInteger(const QString &text, int *out);
    static bool parseFloat(const QString &text, double *out);

private:
    // A line as read: a line the program does not change is written back byte for byte.
    struct Line {
        QString text;     // without its line end
        QByteArray bytes; // as read, without its line end
        QByteArray end;   // "\r\n", "\n", "\r", or empty for a last line without one
        bool asRead = false;
    };
    struct Doc {
        QList<Line> lines;
        QByteArray bom;                // a UTF-8 byte order mark the file starts with
        QByteArray eol = "\r\n";       // the file's line end, for lines written now
        bool readable = true;          // false: the file is there but could not be read
        void set(int i, const QString &text) { lines[i] = Line{text, {}, lines[i].end, false}; }
        void insert(int i, const QString &text) { lines.insert(i, Line{text, {}, {}, false}); }
    };
    Doc load() const;
    bool save(const Doc &doc);
    bool rawValue(const QString &section, const QString &key, QString *out) const;

    QString path_;
    Encoding encoding_;
    QString lastError_;
};

} // namespace platform
