// Where the embedded pictures are.
#pragma once

#include <QString>

namespace kelvari::resources {

inline QString path(const char* name) {
    return QStringLiteral(":/") + QString::fromLatin1(name);
}

} // namespace kelvari::resources
