/*
 * Returns the build's version text, or "0.0.0" if none is defined.
 */
#include "platform/app_version.h"

#ifndef ZAVORIZ_VERSION
#define ZAVORIZ_VERSION "0.0.0"
#endif

namespace zavoriz {

QString applicationVersion()
{
    return QStringLiteral(ZAVORIZ_VERSION);
}

} // namespace zavoriz
