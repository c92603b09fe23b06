#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zavoriz::testing {

// Sends the app log to a file of its own while it lives and reads the lines back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    QStringList messages() const;
    bool contains(const QString &text) const; // some line contains the text

private:
    QTemporaryDir m_dir;
};

} // namespace zavoriz::testing
