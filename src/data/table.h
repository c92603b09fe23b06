#pragma once

// The table layer: every table of the database is declared once, as a row struct plus one
// descriptor (Table<Row>) listing its columns with member pointers. Generic code here derives
// from the descriptor everything a table needs: the CREATE statement, the column map that an
// insert writes (toColumns), the mapping of a result row back into a row (map), the check of a
// record before a write (validateIntegrity), the JSON form, equality, hash and the text form.
//
// Usage (every row header in data/tables/ declares tableOf<Row>() and a named accessor):
//
//     const Table<DeviceEntity> &devices = devicesTable();
//     ValueMap columns = devices.toColumns(entity);              // SQL name -> stored value
//     DeviceEntity row = devices.map(resultRow);                  // from a select's row
//     DeviceEntity joined = devices.map(resultRow, "d");          // reads "d.id", "d.serial_number"...
//     Value json = devices.toJson(entity);                        // {"id": 1, "serialNumber": ...}
//
//     DevicesCompanion insert = DevicesCompanion::insert(entity); // required + non-null slots present
//     DevicesCompanion update;                                    // all slots absent
//     update.set(&DeviceEntity::product, QStringLiteral("Edge 540"));
//     update.setNull(&SomeRow::optionalField);                    // a present NULL
//
// Writing and reading through the database object: data/table_statements.h.
// Stored forms: date-times as whole seconds since the epoch (truncated toward zero) read back
// as local date-times, booleans as 0/1, enumerations as their index.

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace zavoriz {

enum class ColumnKind { Text, Integer, Real, Boolean, DateTime, Enumeration };

// How an enumeration field appears in toJson: its index, or its name.
enum class EnumJson { Index, Name };

struct PrimaryKeyAutoIncrement {};
struct References {
    QString target; // "devices (id)"
};

// One failure found by validateIntegrity, under the column's field name.
struct IntegrityFailure {
    QString fieldName;
    QString message;
    bool operator==(const IntegrityFailure &) const = default;
};

inline constexpr const char *kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char *kRequiredMessage = "This value was required, but isn't present";

// The lowerCamelCase field name of an SQL name: "hr_zone1" -> "hrZone1".
QString fieldNameOf(const QString &sqlName);

// Converts a stored date-time (seconds) to a local QDateTime and back.
qint64 dateTimeToSeconds(const QDateTime &dateTime);
QDateTime dateTimeFromSeconds(qint64 seconds);

// What every column knows, independent of the row type.
struct ColumnInfo {
    QString name;      // SQL name
    QString fieldName; // lowerCamelCase
    QString jsonKey;   // the key in toJson; empty: the field name
    ColumnKind kind = ColumnKind::Text;
    bool nullable = false;
    bool requiredOnInsert = true;
    QString constraint; // "PRIMARY KEY AUTOINCREMENT", "REFERENCES devices (id)", a CHECK
    QStringList enumNames;
    EnumJson enumJson = EnumJson::Index;
    QString enumTypeName;

    QString sqlType() const;
    QString definition() const; // "\"id\" TEXT NOT NULL PRIMARY KEY AUTOINCREMENT"
    // A field-form value (null, int, double, string, bool, date-time, enum index) converted.
    Value toSql(const Value &field) const;
    Value toJson(const Value &field) const;
    QString displayText(const Value &field) const;
    bool fieldsEqual(const Value &a, const Value &b) const;
    size_t fieldHash(const Value &field) const;
    // A stored value read back into field form; nullopt (with *error) when it cannot be.
    std::optional<Value> fromSql(const Value &stored, QString *error) const;
};

// Names a descriptor carries besides its columns.
struct TableNames {
    QString sqlName;
    QString rowClass;
    QString companionClass; // empty: the table has no companion
    bool companionHasRowid = true;
};

// The row-type-independent part of a descriptor.
class TableInfo {
public:
    const QString &actualTableName() const { return m_names.sqlName; }
    const QString &aliasedName() const { return m_alias.isEmpty() ? m_names.sqlName : m_alias; }
    const QString &alias() const { return m_alias; }
    const QString &rowClassName() const { return m_names.rowClass; }
    const QString &companionClassName() const { return m_names.companionClass; }
    bool companionHasRowid() const { return m_names.companionHasRowid; }
    const std::vector<ColumnInfo> &columnInfos() const { return m_columns; }
    const QStringList &primaryKey() const { return m_primaryKey; }
    const ColumnInfo *columnByName(const QString &sqlName) const;
    const ColumnInfo *columnByField(const QString &fieldName) const;
    int indexOfColumn(const QString &sqlName) const;

    // CREATE TABLE IF NOT EXISTS "name" (..., PRIMARY KEY ("id"));
    QString createStatement() const;
    // Checks a column map (SQL name -> stored value) as an insert or update would write it.
    std::vector<IntegrityFailure> validateColumns(const ValueMap &columns, bool isInserting) const;
    // The invalid-data message: "Sorry, <record> cannot be used for that because: \n• ..."
    static QString invalidDataMessage(const QString &record, const std::vector<IntegrityFailure> &failures);

protected:
    TableNames m_names;
    QString m_alias;
    std::vector<ColumnInfo> m_columns;
    QStringList m_primaryKey;
};

// Field conversions between a C++ member type and the field-form Value.
template <typename T> struct FieldTraits;

template <> struct FieldTraits<QString> {
    static constexpr ColumnKind kind = ColumnKind::Text;
    static Value toValue(const QString &v) { return Value(v); }
    static QString fromValue(const Value &v) { return v.toQString(); }
};
template <> struct FieldTraits<qint64> {
    static constexpr ColumnKind kind = ColumnKind::Integer;
    static Value toValue(qint64 v) { return Value(static_cast<long long>(v)); }
    static qint64 fromValue(const Value &v) { return v.toInt(); }
};
template <> struct FieldTraits<double> {
    static constexpr ColumnKind kind = ColumnKind::Real;
    static Value toValue(double v) { return Value(v); }
    static double fromValue(const Value &v) { return v.toDouble(); }
};
template <> struct FieldTraits<bool> {
    static constexpr ColumnKind kind = ColumnKind::Boolean;
    static Value toValue(bool v) { return Value(v); }
    static bool fromValue(const Value &v) { return v.toBool(); }
};
template <> struct FieldTraits<QDateTime> {
    static constexpr ColumnKind kind = ColumnKind::DateTime;
    static Value toValue(const QDateTime &v) { return Value(v); }
    static QDateTime fromValue(const Value &v) { return v.toDateTime(); }
};

template <typename T> struct FieldOf {
    using Type = T;
    static constexpr bool optional = false;
};
template <typename T> struct FieldOf<std::optional<T>> {
    using Type = T;
    static constexpr bool optional = true;
};

template <typename T> Value fieldToValue(const T &v)
{
    if constexpr (std::is_enum_v<T>)
        return Value(static_cast<long long>(v));
    else
        return FieldTraits<T>::toValue(v);
}
template <typename T> T fieldFromValue(const Value &v)
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<T>(v.toInt());
    else
        return FieldTraits<T>::fromValue(v);
}

// One column bound to a member of Row.
template <typename Row> struct Column {
    ColumnInfo info;
    std::function<Value(const Row &)> get;         // field form; null for an empty optional
    std::function<void(Row &, const Value &)> set; // from field form; null resets an optional
    std::function<bool(const std::type_info &, const void *)> isMember;

    // The column under another key in toJson (a provider's own name for it).
    Column json(const QString &key) &&
    {
        info.jsonKey = key;
        return std::move(*this);
    }
};

template <typename Row, typename M>
Column<Row> makeColumn(const QString &sqlName, M Row::*member, ColumnKind kind)
{
    using F = FieldOf<M>;
    Column<Row> c;
    c.info.name = sqlName;
    c.info.fieldName = fieldNameOf(sqlName);
    c.info.kind = kind;
    c.info.nullable = F::optional;
    c.info.requiredOnInsert = !F::optional;
    c.get = [member](const Row &row) -> Value {
        if constexpr (F::optional) {
            const auto &o = row.*member;
            return o ? fieldToValue<typename F::Type>(*o) : Value();
        } else {
            return fieldToValue<typename F::Type>(row.*member);
        }
    };
    c.set = [member](Row &row, const Value &v) {
        if constexpr (F::optional) {
            if (v.isNull())
                row.*member = std::nullopt;
            else
                row.*member = fieldFromValue<typename F::Type>(v);
        } else {
            row.*member = fieldFromValue<typename F::Type>(v);
        }
    };
    c.isMember = [member](const std::type_info &type, const void *pointer) {
        return type == typeid(M Row::*) && *static_cast<M Row::*const *>(pointer) == member;
    };
    return c;
}

// column("serial_number", &DeviceEntity::serialNumber): nullable exactly when the member is an
// std::optional; a boolean gets its CHECK constraint.
template <typename Row, typename M> Column<Row> column(const QString &sqlName, M Row::*member)
{
    Column<Row> c = makeColumn(sqlName, member, FieldTraits<typename FieldOf<M>::Type>::kind);
    if (c.info.kind == ColumnKind::Boolean)
        c.info.constraint = QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(sqlName);
    return c;
}
template <typename Row, typename M>
Column<Row> column(const QString &sqlName, M Row::*member, PrimaryKeyAutoIncrement)
{
    Column<Row> c = column(sqlName, member);
    c.info.constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
    return c;
}
template <typename Row, typename M>
Column<Row> column(const QString &sqlName, M Row::*member, References reference)
{
    Column<Row> c = column(sqlName, member);
    c.info.constraint = QStringLiteral("REFERENCES ") + reference.target;
    return c;
}
// An enumeration stored as its index; names in declaration order ("heartRate", "met", ...).
template <typename Row, typename M>
Column<Row> enumColumn(const QString &sqlName, M Row::*member, QStringList names, EnumJson json,
                       const QString &typeName)
{
    Column<Row> c = makeColumn(sqlName, member, ColumnKind::Enumeration);
    c.info.enumNames = std::move(names);
    c.info.enumJson = json;
    c.info.enumTypeName = typeName;
    return c;
}

template <typename Row> class Companion;

// The descriptor of one table. Made once per table (tableOf<Row>()); aliases by createAlias.
template <typename Row> class Table : public TableInfo {
public:
    Table(TableNames names, std::vector<Column<Row>> columns, QStringList primaryKey)
        : m_accessors(std::move(columns))
    {
        m_names = std::move(names);
        m_primaryKey = std::move(primaryKey);
        // The whole primary key as one integer column is the row id: SQLite fills it.
        const bool integerRowid = m_primaryKey.size() == 1;
        for (Column<Row> &c : m_accessors) {
            if (integerRowid && c.info.name == m_primaryKey.first() && c.info.kind == ColumnKind::Integer)
                c.info.requiredOnInsert = false;
            m_columns.push_back(c.info);
        }
    }

    const std::vector<Column<Row>> &columns() const { return m_accessors; }

    Table createAlias(const QString &alias) const
    {
        Table copy = *this;
        copy.m_alias = alias;
        return copy;
    }

    // SQL name -> stored value in column order; null fields are left out.
    ValueMap toColumns(const Row &row) const
    {
        ValueMap map;
        for (const Column<Row> &c : m_accessors) {
            const Value v = c.get(row);
            if (v.isNull())
                continue;
            Value stored = c.info.toSql(v);
            if (!stored.isNull()) // a date-time without a readable date is absent too
                map.insert(c.info.name, std::move(stored));
        }
        return map;
    }

    Value toJson(const Row &row) const
    {
        ValueMap map;
        for (const Column<Row> &c : m_accessors)
            map.insert(c.info.jsonKey.isEmpty() ? c.info.fieldName : c.info.jsonKey, c.info.toJson(c.get(row)));
        return Value(std::move(map));
    }

    QString toString(const Row &row) const
    {
        QStringList parts;
        for (const Column<Row> &c : m_accessors)
            parts << c.info.fieldName + QStringLiteral(": ") + c.info.displayText(c.get(row));
        return m_names.rowClass + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    bool equal(const Row &a, const Row &b) const
    {
        if (&a == &b)
            return true;
        for (const Column<Row> &c : m_accessors) {
            if (!c.info.fieldsEqual(c.get(a), c.get(b)))
                return false;
        }
        return true;
    }

    size_t hash(const Row &row, size_t seed = 0) const
    {
        size_t h = seed;
        for (const Column<Row> &c : m_accessors)
            h = h * 31 + c.info.fieldHash(c.get(row));
        return h;
    }

    // A result row (column label -> stored value) as a Row; labels are "<prefix>.<column>" when
    // a prefix is given. Fails (nullopt, *error) on NULL in a NOT NULL column or a bad value.
    std::optional<Row> tryMap(const ValueMap &result, const QString &tablePrefix = {},
                              QString *error = nullptr) const
    {
        const QString prefix = tablePrefix.isEmpty() ? QString() : tablePrefix + QLatin1Char('.');
        Row row{};
        for (const Column<Row> &c : m_accessors) {
            const Value *stored = result.find(prefix + c.info.name);
            QString why;
            const std::optional<Value> field = c.info.fromSql(stored ? *stored : Value(), &why);
            if (!field) {
                if (error)
                    *error = QStringLiteral("Cannot read %1.%2: %3").arg(m_names.sqlName, c.info.name, why);
                return std::nullopt;
            }
            c.set(row, *field);
        }
        return row;
    }
    // As tryMap, throwing DatabaseError (data/database_error.h) on failure.
    Row map(const ValueMap &result, const QString &tablePrefix = {}) const;

    std::vector<IntegrityFailure> validateIntegrity(const Row &row, bool isInserting = false) const
    {
        return validateColumns(toColumns(row), isInserting);
    }
    std::vector<IntegrityFailure> validateIntegrity(const Companion<Row> &companion,
                                                    bool isInserting = false) const
    {
        return validateColumns(companion.toColumns(), isInserting);
    }

    // The index of the column bound to a member, or -1.
    template <typename M> int indexOfMember(M Row::*member) const
    {
        for (size_t i = 0; i < m_accessors.size(); ++i) {
            if (m_accessors[i].isMember(typeid(M Row::*), &member))
                return int(i);
        }
        return -1;
    }

private:
    std::vector<Column<Row>> m_accessors;
};

// Implemented in each row's .cpp file.
template <typename Row> const Table<Row> &tableOf();

// The values of one insert or update: one slot per column, each absent or present (a present
// value of a nullable column may be null). Slots hold field-form values.
template <typename Row> class Companion {
public:
    Companion() : m_slots(tableOf<Row>().columns().size()) {}

    // The insert form: every required column present, other columns present when not null.
    static Companion insert(const Row &row)
    {
        Companion c;
        const auto &columns = tableOf<Row>().columns();
        for (size_t i = 0; i < columns.size(); ++i) {
            const Value v = columns[i].get(row);
            if (columns[i].info.requiredOnInsert || (columns[i].info.nullable && !v.isNull()))
                c.m_slots[i] = v;
        }
        return c;
    }
    // Every slot present, nulls included (an upsert that rewrites the whole row).
    static Companion fromRow(const Row &row)
    {
        Companion c;
        const auto &columns = tableOf<Row>().columns();
        for (size_t i = 0; i < columns.size(); ++i)
            c.m_slots[i] = columns[i].get(row);
        return c;
    }

    template <typename M, typename V> Companion &set(M Row::*member, const V &value)
    {
        using F = FieldOf<M>;
        const int i = tableOf<Row>().indexOfMember(member);
        if (i >= 0)
            m_slots[i] = fieldToValue<typename F::Type>(static_cast<typename F::Type>(value));
        return *this;
    }
    template <typename M> Companion &setNull(M Row::*member)
    {
        const int i = tableOf<Row>().indexOfMember(member);
        if (i >= 0)
            m_slots[i] = Value();
        return *this;
    }
    template <typename M> Companion &clear(M Row::*member)
    {
        const int i = tableOf<Row>().indexOfMember(member);
        if (i >= 0)
            m_slots[i].reset();
        return *this;
    }
    template <typename M> bool isPresent(M Row::*member) const
    {
        const int i = tableOf<Row>().indexOfMember(member);
        return i >= 0 && m_slots[i].has_value();
    }

    const std::vector<std::optional<Value>> &slotValues() const { return m_slots; }

    // SQL name -> stored value of the present slots, in column order; a present null is NULL.
    ValueMap toColumns() const
    {
        ValueMap map;
        const auto &columns = tableOf<Row>().columns();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (m_slots[i])
                map.insert(columns[i].info.name, columns[i].info.toSql(*m_slots[i]));
        }
        return map;
    }

    QString toString() const
    {
        const Table<Row> &table = tableOf<Row>();
        QStringList parts;
        const auto &columns = table.columns();
        for (size_t i = 0; i < columns.size(); ++i) {
            parts << columns[i].info.fieldName + QStringLiteral(": ") +
                         (m_slots[i]
                              ? QStringLiteral("Value(%1)").arg(columns[i].info.displayText(*m_slots[i]))
                              : QStringLiteral("Value.absent()"));
        }
        if (table.companionHasRowid())
            parts << QStringLiteral("rowid: Value.absent()");
        return table.companionClassName() + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }

    bool operator==(const Companion &other) const
    {
        const auto &columns = tableOf<Row>().columns();
        for (size_t i = 0; i < columns.size(); ++i) {
            if (m_slots[i].has_value() != other.m_slots[i].has_value())
                return false;
            if (m_slots[i] && !columns[i].info.fieldsEqual(*m_slots[i], *other.m_slots[i]))
                return false;
        }
        return true;
    }

private:
    std::vector<std::optional<Value>> m_slots;
};

} // namespace zavoriz

#include "data/database_error.h"

template <typename Row> Row zavoriz::Table<Row>::map(const ValueMap &result, const QString &tablePrefix) const
{
    QString error;
    std::optional<Row> row = tryMap(result, tablePrefix, &error);
    if (!row)
        throw DatabaseError(error);
    return std::move(*row);
}
