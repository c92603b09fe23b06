#pragma once

#include <QString>

namespace zavoriz {

// Texts that a great many values share for the life of the process, such as the keys of query
// rows: each is kept once, never freed, and handed out as a QString that refers to that copy
// without a reference count, so copying and freeing it costs no atomic write (rows of years
// copy each of their keys once per row, from several threads). The same text gives the same
// buffer, so map lookups compare such keys by address. At most a few thousand texts are kept;
// past that, a text is handed back as it is. Any thread.
QString internedText(const QString &text);

}  // namespace zavoriz
