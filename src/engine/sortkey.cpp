#include "sortkey.h"

#include <array>

namespace engine {

namespace {

// A character beyond ASCII without its accent (decomposed, its base letter kept), in upper case.
QChar baseLetter(QChar c)
{
    const QString d = QString(c).normalized(QString::NormalizationForm_D);
    const QChar base = d.isEmpty() ? c : d.at(0);
    return base.toUpper();
}

// The letters of the Latin blocks names are written in, worked out once: names are keyed
// over and over, and a decomposition a letter costs more than the rest of the key.
constexpr ushort latinEnd = 0x0250;
const std::array<QChar, latinEnd> &latinBases()
{
    static const std::array<QChar, latinEnd> table = [] {
        std::array<QChar, latinEnd> t{};
        for (ushort u = 0x80; u < latinEnd; ++u)
            t[u] = baseLetter(QChar(u));
        return t;
    }();
    return table;
}

// The keys of those letters in UTF-8, and of Ñ and Ç as nameSortKey writes them; an entry
// of no bytes sends the name to nameSortKey.
struct Utf8Key {
    char bytes[4];
    int size;
};
const std::array<Utf8Key, latinEnd> &latinUtf8()
{
    static const std::array<Utf8Key, latinEnd> table = [] {
        std::array<Utf8Key, latinEnd> t{};
        for (ushort u = 0x80; u < latinEnd; ++u) {
            const QByteArray k = nameSortKey(QString(QChar(u))).toUtf8();
            if (k.size() <= 4) {
                std::copy(k.begin(), k.end(), t[u].bytes);
                t[u].size = int(k.size());
            }
        }
        return t;
    }();
    return table;
}

} // namespace

QString nameSortKey(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0x00D1 || u == 0x00F1) { // Ñ ñ: after every N-word, before O
            out += QLatin1Char('N');
            out += QLatin1Char('{');
            continue;
        }
        if (u == 0x00C7 || u == 0x00E7) { // Ç ç sort with C
            out += QLatin1Char('C');
            continue;
        }
        if (u < 0x80) {
            out += c.toUpper();
            continue;
        }
        out += u < latinEnd ? latinBases()[u] : baseLetter(c);
    }
    return out;
}

} // namespace engine

namespace engine {

bool nameSortKeyUtf8(QByteArrayView name, QByteArray &out)
{
    const std::array<Utf8Key, latinEnd> &latin = latinUtf8();
    out.resize(2 * name.size()); // a key takes at most twice the name's bytes
    char *w = out.data();
    const char *p = name.data();
    const char *const end = p + name.size();
    while (p < end) {
        const uchar b = uchar(*p);
        if (b < 0x80) {
            *w++ = char(b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b);
            ++p;
            continue;
        }
        // two bytes: U+0080 to U+07FF, of which the Latin letters are kept
        if (b < 0xC2 || b > 0xDF || end - p < 2 || (uchar(p[1]) & 0xC0) != 0x80)
            return false;
        const ushort u = ushort(((b & 0x1F) << 6) | (uchar(p[1]) & 0x3F));
        if (u >= latinEnd || latin[u].size == 0 || latin[u].size > 4)
            return false;
        for (int i = 0; i < latin[u].size; ++i)
            *w++ = latin[u].bytes[i];
        p += 2;
    }
    out.truncate(w - out.data());
    return true;
}

} // namespace engine
