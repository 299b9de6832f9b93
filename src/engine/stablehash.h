#pragma once
// A hash of a name that is the same in every program and on every run, for keys that
// several workstations must agree on (the server's advisory locks).

#include <QString>

namespace engine {

inline quint32 stableHash(const QString &s)
{
    quint32 h = 2166136261u;
    for (const char c : s.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace engine
