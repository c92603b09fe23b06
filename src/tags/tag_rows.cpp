/*
 * Builds and runs the join of tags with their kinds. The select text is made once from the two
 * table descriptors, a condition is appended per call, and each result row is split back into its
 * two entities by column prefix.
 */
#include "tags/tag_rows.h"

#include "data/connection.h"

#include <QStringList>

namespace zavoriz {
namespace {

// Every column of both tables under "t.<column>" and "a.<column>", so each row maps back
// through its table's descriptor.
const QString &typedTagSelect()
{
    // Both tables have an id column, so bare names would collide in the result map. The prefix
    // keeps them apart: id becomes tags."id" AS "t.id" and abstract_tags."id" AS "a.id". The
    // static is initialised once, even when several threads arrive together.
    static const QString sql = [] {
        QStringList columns;
        for (const ColumnInfo &c : tagsTable().columnInfos())
            columns << QStringLiteral("tags.\"%1\" AS \"t.%1\"").arg(c.name);
        for (const ColumnInfo &c : abstractTagsTable().columnInfos())
            columns << QStringLiteral("abstract_tags.\"%1\" AS \"a.%1\"").arg(c.name);
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM tags INNER JOIN abstract_tags ON abstract_tags.id = tags.abstract_tag_id");
    }();
    return sql;
}

} // namespace

std::vector<TypedTag> selectTypedTags(Connection &connection, const QString &where, const ValueList &parameters)
{
    // The condition goes into the SQL as it stands, so values belong in `parameters`, in the order
    // of their marks.
    QString sql = typedTagSelect();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    std::vector<TypedTag> typed;
    for (const ValueMap &row : connection.query(sql, parameters))
        typed.push_back(TypedTag{tagsTable().map(row, QStringLiteral("t")),
                                 abstractTagsTable().map(row, QStringLiteral("a"))});
    return typed;
}

QString sqlPlaceholders(qsizetype count)
{
    // A count of 0 gives an empty text, and joining leaves no trailing comma.
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace zavoriz
