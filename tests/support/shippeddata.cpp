#include "support/shippeddata.h"

#include <QDir>

#ifndef KESTRIN_SHIPPED_DATA_DIR
#error "the build names its copy of the shipped data (KESTRIN_SHIPPED_DATA_DIR, tests/CMakeLists.txt)"
#endif

namespace testutil {

QString shippedPath(const QString &relative)
{
    return QDir(QStringLiteral(KESTRIN_SHIPPED_DATA_DIR)).filePath(relative);
}

} // namespace testutil
