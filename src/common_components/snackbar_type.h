#pragma once

namespace zavoriz {

// The kind of a transient notification (toast); it colours the toast's border.
enum class SnackbarType { Error, Info, Success };

}  // namespace zavoriz
