#pragma once

#include <QException>
#include <QString>

#include <string>

namespace zavoriz {

// The error of a database operation: a failed statement, a failed opening, a refused write.
// Futures of the database fail with it; catch it with QFuture::onFailed or around result().
class DatabaseError : public QException {
public:
    enum class Kind { Sql, Access, Argument, InvalidData, Mapping };

    explicit DatabaseError(QString message, Kind kind = Kind::Sql, int sqliteCode = 0)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()), m_kind(kind),
          m_sqliteCode(sqliteCode)
    {
    }

    // An argument error about a value: message() is the value, the text form (what()) reads
    // Invalid argument: "<value>".
    static DatabaseError invalidValue(QString value)
    {
        DatabaseError error(std::move(value), Kind::Argument);
        error.m_utf8 = QStringLiteral("Invalid argument: \"%1\"").arg(error.m_message).toStdString();
        return error;
    }

    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }
    int sqliteCode() const { return m_sqliteCode; } // primary SQLite result code, 0 if none
    const char *what() const noexcept override { return m_utf8.c_str(); }

    void raise() const override { throw *this; }
    DatabaseError *clone() const override { return new DatabaseError(*this); }

private:
    QString m_message;
    std::string m_utf8;
    Kind m_kind;
    int m_sqliteCode;
};

} // namespace zavoriz
