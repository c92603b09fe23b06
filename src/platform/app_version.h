#pragma once

#include <QString>

namespace zavoriz {

// The application's version, as the build gives it ("1.4.2"). Any thread.
QString applicationVersion();

} // namespace zavoriz
