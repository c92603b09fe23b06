/*
 * Loads a table and column list from a JSON schema file and uses it to warn about unknown columns
 * in SQL text. load picks the file and fills m_tables, cached keeps one such schema for the
 * process, and validateColumnReferences reads it. The check uses regular expressions, not an SQL
 * parser: it collects the tables and aliases, then the column references, and finally looks each
 * reference up. What it can't read as a plain column is skipped. currentSchemaDescription goes the
 * other way and produces the JSON shape that load reads.
 */
#include "agent/tools/database_schema.h"

#include "data/database.h"
#include "data/schema.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger schemaLog()
{
    return getLogger(QStringLiteral("MCP"));
}

// Reads the version as a number, so "zavoriz_schema_v10.json" gives 10 and ranks above version 9,
// which a comparison by name would get wrong. A name that doesn't fit gives 0: the file sorts
// behind the versioned ones but is still loaded when there is no other.
int versionOf(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("zavoriz_schema_v(\\d+)\\.json"));
    const QRegularExpressionMatch match = pattern.match(path);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// One column mentioned in a statement. The qualifier is an alias or a table name as written and is
// resolved only at lookup; text is what the warning quotes.
struct ColumnReference {
    QString qualifier;   // empty: a bare column
    QString column;
    QString text;
};

// Text that starts with a double quote counts as a literal too, so a quoted identifier is left
// unchecked.
bool isLiteral(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return text.startsWith(QLatin1Char('\'')) || text.startsWith(QLatin1Char('"')) || digits.match(text).hasMatch();
}

// Looks for "case" in lower case only and relies on the caller having lowered the statement first.
bool isExpression(const QString &text)
{
    return text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('*'))
           || text.contains(QLatin1Char('/')) || text.contains(QLatin1String("case"));
}

bool isFunction(const QString &text)
{
    return text.contains(QLatin1Char('(')) && text.contains(QLatin1Char(')'));
}

// Splits a plain reference: "s.id" gives qualifier "s" and column "id", while "id" gives an empty
// qualifier. Functions, literals, expressions and names with more than one dot, such as
// "main.sessions.id", give none and so cause no warning.
std::optional<ColumnReference> parseColumnName(const QString &raw)
{
    const QString text = raw.trimmed();
    if (isFunction(text) || isLiteral(text) || isExpression(text))
        return std::nullopt;
    if (!text.contains(QLatin1Char('.')))
        return ColumnReference{{}, text, text};
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return std::nullopt;
    return ColumnReference{parts[0], parts[1], text};
}

// The select list cut at the commas outside parentheses.
QStringList splitSelectColumns(const QString &list)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    for (const QChar c : list) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // The depth keeps a function's arguments together: "id, max(a, b), name" is cut into "id",
        // "max(a, b)" and "name". The comma inside max is met at depth 1 and stays in the piece.
        if (c == QLatin1Char(',') && depth == 0) {
            pieces << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // No comma follows the last piece, so it is added here, unless it is blank.
    if (!current.trimmed().isEmpty())
        pieces << current.trimmed();
    return pieces;
}

}  // namespace

DatabaseSchema DatabaseSchema::load(const QString &directory)
{
    DatabaseSchema schema;
    const QDir dir(directory);
    if (!dir.exists()) {
        schemaLog().warning(QStringLiteral("Schema directory not found: ") + dir.absolutePath());
        return schema;
    }
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files))
        if (name.endsWith(QLatin1String(".json")))
            files << dir.filePath(name);
    if (files.isEmpty()) {
        schemaLog().warning(QStringLiteral("No schema files found in ") + dir.absolutePath());
        return schema;
    }
    // Highest version first, so the front entry is the one to load. The stable sort keeps files of
    // equal version in directory order.
    std::stable_sort(files.begin(), files.end(), [](const QString &a, const QString &b) { return versionOf(a) > versionOf(b); });
    const QString path = files.front();
    schemaLog().debug(QStringLiteral("Loading database schema from: ") + path);
    // Failures below are thrown to reach the single handler at the end, which logs them. Tables
    // inserted before the failure stay in the schema that is returned.
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        QString error;
        const std::optional<Value> root = Value::parseJson(file.readAll(), &error);
        if (!root || !root->isMap())
            throw std::runtime_error(("The schema file does not decode: " + error).toStdString());
        const Value &entities = (*root)[QStringLiteral("entities")];
        if (!entities.isList())
            throw std::runtime_error("The schema file has no entity list");
        for (const Value &entity : entities.asList()) {
            // Entities of other types are passed over without an error; a table entity with
            // missing parts ends the reading.
            if (!entity.isMap() || entity[QStringLiteral("type")].toQString() != QLatin1String("table"))
                continue;
            const Value &data = entity[QStringLiteral("data")];
            const Value &name = data[QStringLiteral("name")];
            const Value &columns = data[QStringLiteral("columns")];
            if (!name.isString() || !columns.isList())
                throw std::runtime_error("A table entity lacks its name or columns");
            QSet<QString> names;
            for (const Value &column : columns.asList()) {
                const Value &columnName = column[QStringLiteral("name")];
                if (!columnName.isString())
                    throw std::runtime_error("A column lacks its name");
                names.insert(columnName.toQString());
            }
            // Inserted once the whole column list has been read, so a broken column leaves this
            // table out instead of half filled.
            schema.m_tables.insert(name.toQString(), names);
        }
    } catch (const std::exception &e) {
        schemaLog().error(QStringLiteral("Reading the database schema failed"), QString::fromUtf8(e.what()));
    }
    schemaLog().debug(QStringLiteral("Loaded schema for %1 tables").arg(schema.m_tables.size()));
    return schema;
}

const DatabaseSchema &DatabaseSchema::cached()
{
    // The language makes this initialisation run once even when several threads arrive together.
    // The folder is resolved against the current directory at that first call, and a schema file
    // added later isn't seen until the process restarts.
    static const DatabaseSchema schema = load();
    return schema;
}

// The match is exact and case-sensitive. validateColumnReferences passes names in lower case, so
// the schema file has to list them in lower case to be found.
bool DatabaseSchema::hasColumn(const QString &table, const QString &column) const
{
    const auto it = m_tables.constFind(table);
    return it != m_tables.constEnd() && it->contains(column);
}

QStringList DatabaseSchema::validateColumnReferences(const QString &sql) const
{
    // Without any known table every column would look wrong, so an empty schema reports nothing.
    if (m_tables.isEmpty())
        return {};
    try {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // The patterns below count on this form: lower-case keywords, one space inside "group by"
        // and "order by", and no line breaks, which the dot in a pattern wouldn't cross. Only this
        // copy changes, not the caller's statement.
        const QString text = sql.toLower().replace(spaces, QStringLiteral(" ")).trimmed();

        QSet<QString> tables;
        QHash<QString, QString> aliases;
        // For "from sessions s" it records the table sessions and the alias s. Without an alias
        // the pattern picks up the next word, as in "from sessions where", and records "where" as
        // an alias; that does no harm, since aliases are consulted only for the qualifier of a
        // column.
        const auto addTable = [&](const QRegularExpressionMatch &m) {
            const QString table = m.captured(1);
            tables.insert(table);
            const QString alias = m.captured(2);
            if (!alias.isEmpty() && alias != table)
                aliases.insert(alias, table);
        };
        static const QRegularExpression from(QStringLiteral("\\bfrom\\s+(\\w+)(?:\\s+(?:as\\s+)?(\\w+))?"));
        static const QRegularExpression join(QStringLiteral("\\bjoin\\s+(\\w+)(?:\\s+(?:as\\s+)?(\\w+))?"));
        if (const QRegularExpressionMatch m = from.match(text); m.hasMatch())
            addTable(m);
        // Searches the whole text again, so a join is found even if the from pattern took the word
        // "join" for an alias.
        for (auto it = join.globalMatch(text); it.hasNext();)
            addTable(it.next());

        std::vector<ColumnReference> references;
        static const QRegularExpression select(QStringLiteral("\\bselect\\s+(.*?)\\s+from"));
        if (const QRegularExpressionMatch m = select.match(text); m.hasMatch() && m.captured(1).trimmed() != QLatin1String("*")) {
            for (const QString &piece : splitSelectColumns(m.captured(1))) {
                // A star also counts as an expression, so "s.*" is skipped here just like "*".
                if (piece.isEmpty() || piece == QLatin1String("*") || isFunction(piece) || isLiteral(piece) || isExpression(piece))
                    continue;
                if (std::optional<ColumnReference> reference = parseColumnName(piece))
                    references.push_back(*reference);
            }
        }
        static const QRegularExpression where(QStringLiteral("\\bwhere\\s+(.*?)(?:\\s+(?:group by|order by|limit)|$)"));
        // Takes the name to the left of an operator as a column: "s.duration > 10 and type =
        // 'run'" gives s.duration and type. The whole match becomes the reference's text, so such
        // a warning quotes the operator too, as in "type =".
        static const QRegularExpression condition(QStringLiteral("\\b(?:(\\w+)\\.)?(\\w+)\\s*(?:[=<>!]+|is|in|like|between)"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = where.match(text); m.hasMatch()) {
            for (auto it = condition.globalMatch(m.captured(1)); it.hasNext();) {
                const QRegularExpressionMatch c = it.next();
                references.push_back(ColumnReference{c.captured(1), c.captured(2), c.captured(0)});
            }
        }
        static const QRegularExpression orderBy(QStringLiteral("\\border by\\s+(.*?)(?:\\s+limit|$)"));
        static const QRegularExpression direction(QStringLiteral("\\s+(asc|desc)$"), QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = orderBy.match(text); m.hasMatch()) {
            for (QString piece : m.captured(1).split(QLatin1Char(','))) {
                // The direction has to go before parsing, or "duration desc" would be looked up as
                // a column of that name.
                piece = piece.trimmed().remove(direction);
                if (std::optional<ColumnReference> reference = parseColumnName(piece))
                    references.push_back(*reference);
            }
        }

        QStringList warnings;
        // A bare column is accepted if any table of the statement has it; a qualified one must be
        // in its own table. With a sessions table that has id and name, "select s.id, nme from
        // sessions s" resolves s to sessions and accepts id, then warns "Column not found: nme". A
        // wrong name used in two clauses is reported twice.
        for (const ColumnReference &reference : references) {
            bool valid = false;
            if (reference.qualifier.isEmpty()) {
                valid = std::any_of(tables.begin(), tables.end(), [&](const QString &t) { return hasColumn(t, reference.column); });
            } else {
                // A qualifier that is no known alias is taken as the table name itself.
                valid = hasColumn(aliases.value(reference.qualifier, reference.qualifier), reference.column);
            }
            if (!valid)
                warnings << QStringLiteral("Column not found: ") + reference.text;
        }
        return warnings;
    } catch (const std::exception &e) {
        schemaLog().warning(QStringLiteral("Error parsing SQL for column validation: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

// Builds the description from the table definitions in the code, not from an open database file.
// load reads back only the table and column names; the version it goes by comes from the file
// name, not from the "version" entry.
Value currentSchemaDescription()
{
    ValueList entities;
    for (const TableInfo *table : allSchemaEntities()) {
        ValueList columns;
        for (const ColumnInfo &column : table->columnInfos())
            columns.push_back(Value::map({{QStringLiteral("name"), column.name},
                                          {QStringLiteral("type"), column.sqlType()},
                                          {QStringLiteral("nullable"), column.nullable}}));
        entities.push_back(Value::map({{QStringLiteral("type"), QStringLiteral("table")},
                                       {QStringLiteral("data"), Value::map({{QStringLiteral("name"), table->actualTableName()},
                                                                            {QStringLiteral("columns"), Value(std::move(columns))}})}}));
    }
    return Value::map({{QStringLiteral("version"), ZavorizDatabase::schemaVersion},
                       {QStringLiteral("entities"), Value(std::move(entities))}});
}

}  // namespace zavoriz
