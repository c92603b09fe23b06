/*
 * Carries field values between their program form and their stored, JSON and display forms, and
 * builds and checks tables from column descriptions. In each conversion the column's kind selects
 * the rule; toSql and fromSql are the two directions of storage and keep date-times as whole
 * seconds since the epoch. The table methods work over the same column list: they join the column
 * definitions into a CREATE TABLE statement, look columns up and test a map of values against the
 * NULL and insert rules.
 */
#include "data/table.h"

#include "utils/time_utils.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace zavoriz {

// Makes the camel-case name: link_type becomes linkType. Empty parts from doubled or trailing
// underscores are skipped, and the rest of each part keeps its case.
QString fieldNameOf(const QString &sqlName)
{
    const QStringList parts = sqlName.split(QLatin1Char('_'));
    QString name = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (!part.isEmpty())
            name += part.left(1).toUpper() + part.mid(1);
    }
    return name;
}

qint64 dateTimeToSeconds(const QDateTime &dateTime)
{
    // Integer division truncates toward zero, so 1.5 s before the epoch is stored as -1.
    return epochMSecs(dateTime) / 1000;
}

// The result is in local time, whatever the time zone of the value that was stored, and has no
// milliseconds.
QDateTime dateTimeFromSeconds(qint64 seconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

QString ColumnInfo::sqlType() const
{
    switch (kind) {
    case ColumnKind::Text:
        return QStringLiteral("TEXT");
    case ColumnKind::Real:
        return QStringLiteral("REAL");
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime:
    case ColumnKind::Enumeration:
        break;
    }
    return QStringLiteral("INTEGER");
}

// The constraint follows the NULL rule as raw SQL, for example "id" INTEGER NOT NULL PRIMARY KEY
// AUTOINCREMENT.
QString ColumnInfo::definition() const
{
    QString text = QLatin1Char('"') + name + QStringLiteral("\" ") + sqlType() +
                   (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!constraint.isEmpty())
        text += QLatin1Char(' ') + constraint;
    return text;
}

namespace {

// isValid() can be false for a local time that a clock change skips, such as 02:30 when clocks go
// from 02:00 to 03:00, though date and time are each valid.
bool readableDateTime(const QDateTime &dateTime)
{
    return dateTime.isValid() || (dateTime.date().isValid() && dateTime.time().isValid());
}

} // namespace

Value ColumnInfo::toSql(const Value &field) const
{
    if (field.isNull())
        return field;
    switch (kind) {
    case ColumnKind::DateTime:
        if (field.isDateTime()) {
            // A date-time without a readable date holds no instant: stored as the epoch it would
            // read back as 1 January 1970. It is NULL instead, which is absent where the column
            // may be NULL and refused by the integrity check where it may not. A local time in
            // the gap of a clock change has its date and time, and the instant after the gap.
            if (!field.localInstant() && !readableDateTime(field.toDateTime()))
                return Value();
            return Value(static_cast<long long>(dateTimeToSeconds(field.toDateTime())));
        }
        // A value that is not a date-time, such as a count of seconds, passes unchanged.
        return field;
    case ColumnKind::Boolean:
        if (field.isBool())
            return Value(field.toBool() ? 1 : 0);
        return field;
    default:
        return field;
    }
}

Value ColumnInfo::toJson(const Value &field) const
{
    if (field.isNull())
        return field;
    switch (kind) {
    case ColumnKind::DateTime:
        // JSON carries milliseconds where the database holds seconds: an instant stored as 90 is
        // written here as 90000.
        return Value(static_cast<long long>(field.toDateTime().toMSecsSinceEpoch()));
    case ColumnKind::Enumeration:
        if (enumJson == EnumJson::Name)
            return Value(enumNames.value(field.toInt()));
        return field;
    default:
        return field;
    }
}

QString ColumnInfo::displayText(const Value &field) const
{
    if (field.isNull())
        return QStringLiteral("null");
    switch (kind) {
    case ColumnKind::DateTime:
        return field.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case ColumnKind::Enumeration:
        return enumTypeName + QLatin1Char('.') + enumNames.value(field.toInt());
    case ColumnKind::Boolean:
        return field.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ColumnKind::Text:
        return field.toQString();
    default:
        return field.toString();
    }
}

// Two nulls are equal, and a null never equals a value. Otherwise both sides are read as the
// column's kind before they are compared.
bool ColumnInfo::fieldsEqual(const Value &a, const Value &b) const
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    switch (kind) {
    case ColumnKind::DateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        // QDateTime's == compares instants only, so the second test keeps a UTC value apart from a
        // local value of the same instant.
        return x == y && (x.timeSpec() == Qt::UTC) == (y.timeSpec() == Qt::UTC);
    }
    case ColumnKind::Real:
        return a.toDouble() == b.toDouble(); // NaN never equals
    case ColumnKind::Text:
        return a.toQString() == b.toQString();
    case ColumnKind::Boolean:
        return a.toBool() == b.toBool();
    default:
        return a.toInt() == b.toInt();
    }
}

size_t ColumnInfo::fieldHash(const Value &field) const
{
    if (field.isNull())
        return 0;
    switch (kind) {
    case ColumnKind::DateTime:
        // UTC and local values of one instant share a hash although fieldsEqual separates them; a
        // hash may collide, but equal date-times must not differ in it.
        return ::qHash(field.toDateTime().toMSecsSinceEpoch());
    case ColumnKind::Real:
        return ::qHash(field.toDouble());
    case ColumnKind::Text:
        return ::qHash(field.toQString());
    default:
        return ::qHash(field.toInt());
    }
}

// A returned null Value means a permitted NULL, while nullopt means the stored value cannot be
// read. `error` must point to a string, since the failure branches write to it without a check.
std::optional<Value> ColumnInfo::fromSql(const Value &stored, QString *error) const
{
    if (stored.isNull()) {
        if (nullable)
            return Value();
        *error = QStringLiteral("NULL in a NOT NULL column");
        return std::nullopt;
    }
    // Accepts integers, finite reals, booleans and whole-number text. The real 4.5 gives 4 and the
    // text " 42 " gives 42, but the text "4.5" fails because toLongLong takes no fraction.
    auto asInteger = [&](qint64 *out) {
        if (stored.isInt()) {
            *out = stored.toInt();
            return true;
        }
        if (stored.isDouble()) {
            const double d = stored.toDouble();
            if (!std::isfinite(d))
                return false;
            // Truncates toward zero; a real beyond the 64-bit range stops at its end.
            constexpr double limit = 9223372036854775808.0; // 2^63
            // Casting a real outside the range is undefined, so the ends are handled first. 2^63
            // is one more than the largest qint64, hence >=; -2^63 is exactly the smallest and may
            // be cast, hence <.
            if (d >= limit)
                *out = std::numeric_limits<qint64>::max();
            else if (d < -limit)
                *out = std::numeric_limits<qint64>::min();
            else
                *out = static_cast<qint64>(d);
            return true;
        }
        if (stored.isBool()) {
            *out = stored.toBool() ? 1 : 0;
            return true;
        }
        bool ok = false;
        *out = stored.toQString().trimmed().toLongLong(&ok);
        return ok;
    };
    switch (kind) {
    case ColumnKind::Text:
        if (stored.isString())
            return stored;
        return Value(stored.toString());
    case ColumnKind::Real: {
        if (const std::optional<double> n = stored.number())
            return Value(*n);
        bool ok = false;
        const double d = stored.toQString().trimmed().toDouble(&ok);
        if (ok)
            return Value(d);
        *error = QStringLiteral("not a number: ") + stored.toString();
        return std::nullopt;
    }
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime:
    case ColumnKind::Enumeration: {
        qint64 n = 0;
        if (!asInteger(&n)) {
            *error = QStringLiteral("not an integer: ") + stored.toString();
            return std::nullopt;
        }
        // Any non-zero number counts as true, so a stored 2 reads as true.
        if (kind == ColumnKind::Boolean)
            return Value(n != 0);
        if (kind == ColumnKind::DateTime)
            return Value(dateTimeFromSeconds(n));
        // With two names, indexes 0 and 1 pass and 2 or -1 fails, so a value read here has a name
        // for toJson and displayText to look up.
        if (kind == ColumnKind::Enumeration && (n < 0 || n >= enumNames.size())) {
            *error = QStringLiteral("no %1 at index %2").arg(enumTypeName).arg(n);
            return std::nullopt;
        }
        return Value(static_cast<long long>(n));
    }
    }
    return std::nullopt;
}

// The pointer leads into m_columns, so it holds only as long as that list is neither changed nor
// destroyed. Names are compared with their case.
const ColumnInfo *TableInfo::columnByName(const QString &sqlName) const
{
    for (const ColumnInfo &c : m_columns) {
        if (c.name == sqlName)
            return &c;
    }
    return nullptr;
}

const ColumnInfo *TableInfo::columnByField(const QString &fieldName) const
{
    for (const ColumnInfo &c : m_columns) {
        if (c.fieldName == fieldName)
            return &c;
    }
    return nullptr;
}

int TableInfo::indexOfColumn(const QString &sqlName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name == sqlName)
            return int(i);
    }
    return -1;
}

// A text key gives CREATE TABLE IF NOT EXISTS "t" ("id" TEXT NOT NULL, PRIMARY KEY ("id"));
QString TableInfo::createStatement() const
{
    QStringList definitions;
    bool autoIncrement = false;
    for (const ColumnInfo &c : m_columns) {
        definitions << c.definition();
        autoIncrement = autoIncrement || c.constraint.contains(QLatin1String("AUTOINCREMENT"));
    }
    QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + m_names.sqlName +
                   QStringLiteral("\" (") + definitions.join(QStringLiteral(", "));
    // SQLite allows AUTOINCREMENT only within a column's own PRIMARY KEY clause and refuses a
    // second primary key, so the table-level clause is left out for such a table.
    if (!autoIncrement && !m_primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString &k : m_primaryKey)
            keys << QLatin1Char('"') + k + QLatin1Char('"');
        text += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return text + QStringLiteral(");");
}

// The map is keyed by SQL names, while failures carry field names. An absent column fails only on
// insert, so an update may give just the columns it changes; a null given for a NOT NULL column
// fails in both cases. An empty result means that no rule was broken.
std::vector<IntegrityFailure> TableInfo::validateColumns(const ValueMap &columns, bool isInserting) const
{
    std::vector<IntegrityFailure> failures;
    for (const ColumnInfo &c : m_columns) {
        if (c.kind == ColumnKind::Enumeration)
            continue; // enumeration columns are never examined
        if (const Value *v = columns.find(c.name)) {
            if (v->isNull() && !c.nullable)
                failures.push_back({c.fieldName, QString::fromLatin1(kNotNullableMessage)});
        } else if (isInserting && c.requiredOnInsert) {
            failures.push_back({c.fieldName, QString::fromLatin1(kRequiredMessage)});
        }
    }
    return failures;
}

// Puts each failure on its own bulleted line below the opening sentence; without failures only
// that sentence remains.
QString TableInfo::invalidDataMessage(const QString &record, const std::vector<IntegrityFailure> &failures)
{
    QString text =
        QStringLiteral("Sorry, ") + record + QStringLiteral(" cannot be used for that because: \n");
    for (const IntegrityFailure &f : failures)
        text += QStringLiteral("• ") + f.fieldName + QStringLiteral(": ") + f.message + QLatin1Char('\n');
    return text;
}

} // namespace zavoriz
