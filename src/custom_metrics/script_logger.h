#pragma once

#include <QStringList>

namespace zavoriz {

// The lines a script logged through the global `logger` of its generated program.
class ScriptLogger {
public:
    const QStringList &lines() const { return m_lines; }
    void append(const QString &line) { m_lines.append(line); }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

}  // namespace zavoriz
