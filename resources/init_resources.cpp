#include "init_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares the initialiser in the scope it is used in, so it must be used
// outside any namespace.
static void InitQuimboResource() { Q_INIT_RESOURCE(quimbo); }

namespace quimbo {

void InitResources() { InitQuimboResource(); }

}  // namespace quimbo
