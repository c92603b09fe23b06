#pragma once

#include "tags/template_tag_entity.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Tags of workout templates, for the template editor and the planning sidebar. Keeping the
// template's tagIds in step is the caller's work. Database errors fail the futures.

// The template's tags with their kinds and colours.
QFuture<std::vector<TemplateTagWithAbstractTag>> getTemplateTagsWithColors(ZavorizDatabase &database,
                                                                           const QString &templateId);
// In one transaction: a kind "template_<ms>_<name lower-cased, spaces as _>" with the name as
// type code and custom name, integration "zavoriz_template" and the colour (an existing kind of
// that id is updated), attached to the template. Gives the kind's id.
QFuture<QString> createAndAddTemplateTag(ZavorizDatabase &database, const QString &templateId, const QString &name,
                                         const QString &color);
// The id createAndAddTemplateTag makes for a name at a time.
QString templateTagKindId(const QString &name, const QDateTime &now);
// One of eight colours ("0xFF3B82F6", ...) by the current milliseconds modulo 8.
QString getDefaultTagColor();
QString defaultTagColorAt(qint64 msSinceEpoch);

}  // namespace zavoriz
