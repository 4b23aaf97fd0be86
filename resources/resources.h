// Where the embedded pictures are.
#pragma once

#include <QString>

namespace kelvari::resources {

// Makes sure the pictures of this static library are registered with Qt.
void load();

inline QString path(const char* name) { return QStringLiteral(":/") + QString::fromLatin1(name); }

} // namespace kelvari::resources
