/*
 * Maps a Tag to the table "tags", and lets the same descriptor decide when two tags are equal.
 */
#include "data/tables/tag.h"

namespace zavoriz {

template <> const Table<Tag> &tableOf<Tag>()
{
    // "abstract_tag_id" and "session_id" are plain columns without a References entry, so this
    // descriptor states no foreign key for them. Times and days are separate columns, and a change
    // to a start or end must set both.
    static const Table<Tag> table(TableNames{"tags", "Tag", "TagsCompanion", true},
                                  {
                                      column("id", &Tag::id),
                                      column("abstract_tag_id", &Tag::abstractTagId),
                                      column("start_time", &Tag::startTime),
                                      column("end_time", &Tag::endTime),
                                      column("start_day", &Tag::startDay),
                                      column("end_day", &Tag::endDay),
                                      column("session_id", &Tag::sessionId),
                                      column("comment", &Tag::comment),
                                      column("integration", &Tag::integration),
                                  },
                                  {"id"});
    return table;
}

bool Tag::operator==(const Tag &other) const
{
    return tableOf<Tag>().equal(*this, other);
}

} // namespace zavoriz
