/*
 * Reads and edits a settings file by loading it into a list of lines that keep their raw bytes and
 * line ends, finding sections and keys by case-insensitive text, and writing the whole list back.
 * Every public read or write calls load afresh, so nothing is cached between calls. Writes change
 * the Doc through set or insert, which mark a line as no longer as read, then hand it to save,
 * which re-encodes only those lines and copies the rest byte for byte. save refuses to write when
 * the file was there but could not be read.
 */
#include "inifile.h"

#include "winlatin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// "[name]" lines: the name, or a null string for other lines.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // A missing "]" takes the rest of the line: "[Impresora" gives "Impresora", and "[ Data bits
    // ]x" gives "Data bits".
    const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    // An empty header "[]" must still count as a header, so its name comes back as a non-null
    // empty string; only lines that are not headers give null.
    return name.isNull() ? QStringLiteral("") : name;
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// A "key=value" line: its key (trimmed), or a null string.
QString keyOf(const QString &line, QString *value = nullptr)
{
    // A comment line is never a key, even when it holds "=", as in "; a=b".
    if (isComment(line))
        return QString();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty())
        return QString();
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        // Quotes are removed only when the same quote character opens and closes the value: 'x'
        // gives x, while "x' stays as written.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return key;
}

// Index range [begin, end) of the lines that belong to a section (after its header), or
// begin == -1 when absent. The first header with the name counts.
template<class Lines>
std::pair<int, int> sectionRange(const Lines &lines, const QString &section)
{
    int begin = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i].text);
        if (s.isNull())
            continue;
        // Once the section is found, the next header of any name ends it: for "[A]", "k=1", "[B]"
        // and section A the result is {1, 2}. Later headers with the same name are not looked at.
        if (begin >= 0)
            return {begin, i};
        if (sameName(s, section))
            begin = i + 1;
    }
    // A section that runs to the end of the file, or one never found, gets the number of lines as
    // its end.
    return {begin, int(lines.size())};
}

bool validSection(const QString &s)
{
    return !s.contains(QLatin1Char(']')) && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
}

bool validKey(const QString &k)
{
    const QString t = k.trimmed();
    // These rules let a written key read back as the same key: a key starting with "[" or ";"
    // would read as a header or a comment.
    return !t.isEmpty() && !t.contains(QLatin1Char('=')) && !t.contains(QLatin1Char('\n')) &&
           !t.contains(QLatin1Char('\r')) && !t.startsWith(QLatin1Char('[')) && !t.startsWith(QLatin1Char(';'));
}

QString flatten(QString v)
{
    // The pair is replaced first so that "\r\n" becomes one blank rather than two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

IniFile::IniFile(const QString &path, Encoding encoding) : path_(path), encoding_(encoding) {}

bool IniFile::exists() const { return QFileInfo(path_).isFile(); }

IniFile::Doc IniFile::load() const
{
    Doc doc;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that is not there reads as empty and may be created; one that is there but will
        // not open is marked unreadable, so save will not overwrite it.
        doc.readable = !f.exists();
        return doc;
    }
    QByteArray bytes = f.readAll();
    if (encoding_ == Encoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom = bytes.left(3);
        bytes.remove(0, 3);
    }
    bool crlf = false, lf = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype i = start;
        while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        Line l;
        l.bytes = bytes.mid(start, i - start);
        l.text = encoding_ == Encoding::Utf8 ? QString::fromUtf8(l.bytes) : winlatin::decode(l.bytes);
        l.asRead = true;
        if (i < bytes.size()) {
            // A "\r\n" pair is one line end, and a lone "\r" or "\n" is one on its own. "a\r\nb"
            // gives "a" ending in "\r\n" and "b" with no end; a final line end adds no empty line
            // after it.
            const qsizetype endSize = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
            l.end = bytes.mid(i, endSize);
            crlf = crlf || endSize == 2;
            lf = lf || l.end == "\n";
            i += endSize;
        }
        doc.lines.append(l);
        start = i;
    }
    // New lines use "\r\n" unless the file has "\n" ends and no "\r\n" at all; lone "\r" ends do
    // not change the choice.
    if (!crlf && lf)
        doc.eol = "\n";
    return doc;
}

bool IniFile::save(const Doc &doc)
{
    lastError_.clear();
    if (!doc.readable) {
        // writing now would throw away everything else the file holds
        lastError_ = QStringLiteral("No se puede leer %1: no se modifica").arg(path_);
        return false;
    }
    const QFileInfo fi(path_);
    if (!QDir().mkpath(fi.absolutePath())) {
        lastError_ = QStringLiteral("No se puede crear la carpeta %1").arg(fi.absolutePath());
        return false;
    }
    QByteArray bytes = doc.bom;
    for (int i = 0; i < doc.lines.size(); ++i) {
        const Line &l = doc.lines[i];
        if (l.asRead)
            bytes += l.bytes;
        else
            bytes += encoding_ == Encoding::Utf8 ? l.text.toUtf8() : winlatin::encode(l.text);
        // a last line read without a line end keeps it that way
        const bool last = i + 1 == doc.lines.size();
        // Example: a key appended after a last line "a=1" read without an end gives that old line
        // doc.eol, because it is no longer last, and the new last line takes doc.eol too.
        bytes += !l.end.isEmpty() || (last && l.asRead) ? l.end : doc.eol;
    }
    QSaveFile f(path_);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        lastError_ = QStringLiteral("No se puede escribir %1: %2").arg(path_, f.errorString());
        return false;
    }
    return true;
}

bool IniFile::rawValue(const QString &section, const QString &key, QString *out) const
{
    const Doc doc = load();
    const auto [b, e] = sectionRange(doc.lines, section);
    if (b < 0)
        return false;
    const QString k = key.trimmed();
    for (int i = b; i < e; ++i) {
        QString v;
        // Non-key lines give a null key, so only real "key=value" lines match, and the first match
        // in the section wins.
        if (sameName(keyOf(doc.lines[i].text, &v), k)) {
            *out = v;
            return true;
        }
    }
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return rawValue(section, key, &v) ? v : def;
}

bool IniFile::parseInteger(const QString &text, int *out)
{
    QString t = text.trimmed();
    int base = 10;
    bool negative = false;
    // The sign is taken before any hexadecimal prefix, so "-0x10" gives -16 and "-$FF" gives -255.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    // A prefix needs at least one digit after it, so "0x" or "$" alone stays in base 10 and then
    // fails.
    if (t.size() > 2 && t.front() == QLatin1Char('0') && (t.at(1) == QLatin1Char('x') || t.at(1) == QLatin1Char('X'))) {
        t = t.mid(2);
        base = 16;
    } else if (t.size() > 1 && t.front() == QLatin1Char('$')) {
        t = t.mid(1);
        base = 16;
    }
    // A second sign is refused, so "--5" and "0x-5" fail instead of reaching toLongLong.
    if (t.isEmpty() || t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+'))
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    if (base == 16) {
        // Hexadecimal text is a 32-bit pattern: "0xFFFFFFFF" reads as -1.
        if (v > 0xFFFFFFFFLL)
            return false;
        // Values up to 0xFFFFFFFF are read as unsigned 32-bit patterns: "$80000000" gives INT_MIN
        // and "0x7F" gives 127.
        const int r = int(quint32(v));
        *out = negative ? -r : r;
        return true;
    }
    const qlonglong s = negative ? -v : v;
    // Decimal text outside the int range fails instead of wrapping: "3000000000" gives false.
    if (s < INT_MIN || s > INT_MAX)
        return false;
    *out = int(s);
    return true;
}

bool IniFile::parseFloat(const QString &text, double *out)
{
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.')))
        return false; // thousands separators are never written
    // After the check above, a comma is the decimal sign: "1,5" gives 1.5, while "1.234,5" was
    // already refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    int r;
    if (rawValue(section, key, &v) && parseInteger(v, &r))
        return r;
    return def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    QString v;
    if (!rawValue(section, key, &v))
        return def;
    int r;
    // The integer rule comes first, so "2" and "0x10" read as true and "0" as false; text such as
    // "yes" gives the default.
    if (parseInteger(v, &r))
        return r != 0;
    if (sameName(v, QStringLiteral("true")))
        return true;
    if (sameName(v, QStringLiteral("false")))
        return false;
    return def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    QString v;
    double r;
    if (rawValue(section, key, &v) && parseFloat(v, &r))
        return r;
    return def;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    lastError_.clear();
    if (!validSection(section) || !validKey(key)) {
        lastError_ = QStringLiteral("Nombre no válido en %1: [%2] %3").arg(path_, section, key);
        return false;
    }
    Doc doc = load();
    const QString k = key.trimmed();
    // Flattening keeps a value with line breaks on one line, so it cannot split into extra entries
    // when the file is read again.
    const QString line = k + QLatin1Char('=') + flatten(value);
    auto [b, e] = sectionRange(doc.lines, section);
    if (b < 0) {
        // A missing section is appended at the end of the file under its trimmed name, followed by
        // the key.
        doc.insert(doc.lines.size(), QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        doc.insert(doc.lines.size(), line);
        return save(doc);
    }
    for (int i = b; i < e; ++i) {
        const QString existing = keyOf(doc.lines[i].text);
        if (sameName(existing, k)) {
            // set keeps the line's own line end.
            doc.set(i, existing + QLatin1Char('=') + flatten(value)); // the file's spelling of the name stays
            return save(doc);
        }
    }
    // After the section's last non-blank line.
    int at = e;
    // The new key goes before the blank lines that close the section: for "[A]", "x=1", "", "[B]"
    // it lands at index 2, and the blank line stays before "[B]".
    while (at > b && doc.lines[at - 1].text.trimmed().isEmpty())
        --at;
    doc.insert(at, line);
    return save(doc);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Written as a Spanish workstation writes numbers: decimal comma.
    QString t = QString::number(value, 'g', 15);
    // With 'g' and 15 digits, 0.1 gives "0,1" and 2.5e20 gives "2,5e+20".
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return writeString(section, key, t);
}

bool IniFile::sectionExists(const QString &section) const
{
    return sectionRange(load().lines, section).first >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    QString v;
    return rawValue(section, key, &v);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : load().lines) {
        const QString s = sectionOf(l.text);
        if (s.isNull())
            continue;
        bool seen = false;
        // Names that differ only in letter case are listed once, in the spelling first met.
        for (const QString &o : out)
            seen = seen || sameName(o, s);
        if (!seen)
            out << s;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    const Doc doc = load();
    const auto [b, e] = sectionRange(doc.lines, section);
    QStringList out;
    // An absent section starts at its end, so nothing is listed.
    for (int i = b < 0 ? e : b; i < e; ++i) {
        const QString k = keyOf(doc.lines[i].text);
        if (k.isNull())
            continue;
        bool seen = false;
        for (const QString &o : out)
            seen = seen || sameName(o, k);
        if (!seen)
            out << k;
    }
    return out;
}

bool IniFile::eraseSection(const QString &section)
{
    lastError_.clear();
    Doc doc = load();
    bool changed = false;
    // Every header with the name goes, with its lines.
    for (;;) {
        const auto [b, e] = sectionRange(doc.lines, section);
        if (b < 0)
            break;
        // sectionRange finds only the first header with the name, which is why this repeats; b - 1
        // is that header's own line.
        doc.lines.erase(doc.lines.begin() + (b - 1), doc.lines.begin() + e);
        changed = true;
    }
    // When nothing was removed there is no write, and the call succeeds.
    return changed ? save(doc) : true;
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    lastError_.clear();
    Doc doc = load();
    const auto [b, e] = sectionRange(doc.lines, section);
    if (b < 0)
        return true;
    const QString k = key.trimmed();
    for (int i = b; i < e; ++i) {
        if (sameName(keyOf(doc.lines[i].text), k)) {
            // Only the first matching line is removed; a later duplicate in the same section then
            // becomes the value that reads return.
            doc.lines.removeAt(i);
            return save(doc);
        }
    }
    return true;
}

} // namespace platform
