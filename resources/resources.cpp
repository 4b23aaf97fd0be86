#include "resources.h"

#include <QtGlobal>

void kelvari::resources::load() {}
