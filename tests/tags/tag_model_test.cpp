/*
 * Pins down how stored tag values turn into colours, maps, text and equality. A table of colour
 * texts goes through four readers, which can give different answers for the same text, and further
 * tests cover the integer parser and the colour editor's reader and writer. The remaining tests
 * mostly start from the sample in dayTag() and change single fields to show which of them count in
 * comparisons. The order of map keys is checked too, so reordering a map breaks tests here.
 */
#include "tags/abstract_tag_model.h"
#include "tags/tag_color.h"
#include "tags/tag_model.h"
#include "training/model/training_session_with_tags.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <optional>

namespace zavoriz {
namespace {

// The forms of a stored colour text against the four readers that show tags.
struct ColorCase {
    const char *name;
    const char *text;
    std::optional<QRgb> strict; // TagModel::colorAsColor; nullopt: no colour
    QRgb kind;                  // AbstractTagModel::safeParseColor
    QRgb chip;                  // TagChipSquared
    QRgb label;                 // TagDisplaySimple
};

class ColorReaders : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorReaders, ReadTheFormByTheirOwnRules)
{
    const ColorCase &c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    TagModel tag{.color = text};
    const std::optional<QColor> strict = tag.colorAsColor();
    // Has to be an ASSERT: with an EXPECT the test would go on and could dereference an empty
    // optional below.
    ASSERT_EQ(strict.has_value(), c.strict.has_value());
    if (c.strict)
        EXPECT_EQ(strict->rgba(), *c.strict);
    EXPECT_EQ(AbstractTagModel{.color = text}.safeParseColor().rgba(), c.kind);
    EXPECT_EQ(readChipColor(text).rgba(), c.chip);
    EXPECT_EQ(readLabelColor(text).rgba(), c.label);
}

// The decimal 4294198070 equals 0xFFF44336, so the readers agree on it. "0x2196f3" has no alpha
// digits: three readers take it literally and get alpha 0, while the label reader makes it opaque.
// Text with "#" is no colour for the strict reader and grey for the label reader. For "blue" the
// chip falls back to its own blue and not to the grey. Eight bare digits keep their alpha, here
// 80, while six get FF.
INSTANTIATE_TEST_SUITE_P(
    SixForms, ColorReaders,
    ::testing::Values(
        ColorCase{"oura_decimal_red", "4294198070", 0xFFF44336, 0xFFF44336, 0xFFF44336, 0xFFF44336},
        ColorCase{"hex_eight_digits", "0xff2196f3", 0xFF2196F3, 0xFF2196F3, 0xFF2196F3, 0xFF2196F3},
        ColorCase{"hex_six_digits", "0x2196f3", 0x002196F3, 0x002196F3, 0x002196F3, 0xFF2196F3},
        ColorCase{"hash_six_digits", "#808080", std::nullopt, 0xFF808080, 0xFF808080, 0xFF9E9E9E},
        ColorCase{"hash_eight_digits", "#80ff0000", std::nullopt, 0x80FF0000, 0x80FF0000, 0xFF9E9E9E},
        ColorCase{"no_number", "blue", std::nullopt, 0xFF9E9E9E, 0xFF3B82F6, 0xFF9E9E9E},
        // Digits only: a colour's hexadecimal digits without "#", not a decimal number
        // (336699 as decimal would be an invisible 0x00052140).
        ColorCase{"six_digits_only", "336699", 0xFF336699, 0xFF336699, 0xFF336699, 0xFF336699},
        ColorCase{"eight_digits_only", "80336699", 0x80336699, 0x80336699, 0x80336699, 0x80336699}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ColorReaders, IntegerTextTakesSignsBlanksAndOnlyTheLowestThirtyTwoBits)
{
    // Blanks around the number are ignored and the sign is kept. The next line shows that a sign
    // may also stand before a hexadecimal prefix.
    EXPECT_EQ(parseIntegerText(QStringLiteral("  -12 ")), -12);
    EXPECT_EQ(parseIntegerText(QStringLiteral("+0x10")), 16);
    // A prefix without digits is no number, and neither is a number followed by other characters;
    // the parser does not return the part it could read.
    EXPECT_EQ(parseIntegerText(QStringLiteral("0x")), std::nullopt);
    EXPECT_EQ(parseIntegerText(QStringLiteral("12a")), std::nullopt);
    EXPECT_EQ(parseIntegerText(QString()), std::nullopt);
    // Twenty digits do not fit into 64 bits. The result is empty rather than wrapped or clamped.
    EXPECT_EQ(parseIntegerText(QStringLiteral("99999999999999999999")), std::nullopt);
    // The value has 33 bits. Dropping the highest one leaves 0xFF2196F3.
    EXPECT_EQ(colorFromInteger(0x1FF2196F3).rgba(), 0xFF2196F3u);
    EXPECT_EQ(AbstractTagModel{.color = QString()}.safeParseColor().rgba(), 0xFF9E9E9Eu);
}

TEST(ColorReaders, SwatchStartsEveryBlueFormAtTheSameOpaqueBlue)
{
    // The decimal 4280391411 is 0xFF2196F3. The forms without alpha digits are made opaque, unlike
    // "0x2196f3" in three of the readers above.
    for (const char *text : {"#ff2196f3", "#2196f3", "0xff2196f3", "4280391411", "2196f3"})
        EXPECT_EQ(readSwatchColor(QString::fromLatin1(text)).rgba(), 0xFF2196F3u) << text;
    EXPECT_EQ(readSwatchColor(QStringLiteral("336699")).rgba(), 0xFF336699u);
    // An alpha that is written out is kept, so half-transparent red stays half transparent.
    EXPECT_EQ(readSwatchColor(QStringLiteral("#80ff0000")).rgba(), 0x80FF0000u);
    EXPECT_EQ(readSwatchColor(QStringLiteral("not a colour")).rgba(), 0xFF9E9E9Eu);
    // The editor writes "#", then alpha, red, green and blue in lower case. Leading zeros stay, as
    // the next line shows for alpha 0; without them the text would have another length and be read
    // as another form.
    EXPECT_EQ(editorColorText(QColor::fromRgba(0xFF2196F3)), QStringLiteral("#ff2196f3"));
    EXPECT_EQ(editorColorText(QColor::fromRgba(0x0000FF00)), QStringLiteral("#0000ff00"));
}

// A tag from 01:00 to 02:00 on 1 May, with midnight as its day fields. The comment and the session
// are left empty so that the map tests have absent values to look at.
TagModel dayTag()
{
    const QDateTime day(QDate(2024, 5, 1), QTime(0, 0));
    return TagModel{.integration = QStringLiteral("oura"),
                    .id = QStringLiteral("t1"),
                    .tagTypeCode = QStringLiteral("tag_generic_sauna"),
                    .startTime = day.addSecs(3600),
                    .endTime = day.addSecs(7200),
                    .startDay = day,
                    .endDay = day,
                    .comment = std::nullopt,
                    .customName = QStringLiteral("sauna"),
                    .sessionId = std::nullopt,
                    .color = QStringLiteral("4294198070"),
                    .abstractTagId = QStringLiteral("tag_generic_sauna")};
}

TEST(TagModel, MapHasTwelveKeysInOrderWithNullsForAbsentValues)
{
    const TagModel tag = dayTag();
    const Value map = tag.toMap();
    // This order differs from that of the fields in dayTag(): the session id comes last, after the
    // colour and the kind's id.
    std::vector<QString> expected{"integration", "id",      "tag_type_code", "start_time", "end_time",        "start_day",
                                  "end_day",     "comment", "custom_name",   "color",      "abstract_tag_id", "session_id"};
    EXPECT_EQ(map.asMap().keys(), expected);
    EXPECT_TRUE(map["session_id"].isNull());
    EXPECT_TRUE(map["comment"].isNull());
    EXPECT_TRUE(map["start_time"].isInt());
    // Times are stored as integer milliseconds since the epoch, and the colour below goes through
    // as the original text, unparsed.
    EXPECT_EQ(map["start_time"].toInt(), tag.startTime.toMSecsSinceEpoch());
    EXPECT_EQ(map["color"].toQString(), QStringLiteral("4294198070"));
    // Twenty bytes reach exactly to the end of "oura", which shows that the JSON keeps the map's
    // first key first.
    EXPECT_EQ(tag.toJson().left(20), QByteArray(R"({"integration":"oura)"));
}

TEST(TagModel, DomainPrefixedKeysFollowTheTagsOwnIntegration)
{
    TagModel oura = dayTag();
    const Value ouraMap = oura.toMapDomainPrefixed();
    // The twelve keys of the plain map plus "domainType".
    ASSERT_EQ(ouraMap.size(), 13u);
    const std::vector<QString> keys = ouraMap.asMap().keys();
    EXPECT_EQ(keys.front(), QStringLiteral("domainType"));
    EXPECT_EQ(ouraMap["domainType"].toQString(), QStringLiteral("tag"));
    // Starts at 1 because "domainType" at index 0 carries no prefix. With it in front, the type
    // code moves from index 2 to index 3.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_TRUE(keys[i].startsWith(QLatin1String("oura.tag."))) << keys[i].toStdString();
    EXPECT_EQ(keys[3], QStringLiteral("oura.tag.tag_type_code"));

    TagModel own = dayTag();
    own.integration = QStringLiteral("zavoriz"); // the kind stays an Oura one
    const std::vector<QString> ownKeys = own.toMapDomainPrefixed().asMap().keys();
    for (size_t i = 1; i < ownKeys.size(); ++i)
        EXPECT_TRUE(ownKeys[i].startsWith(QLatin1String("zavoriz.tag."))) << ownKeys[i].toStdString();
}

TEST(TagModel, SessionAndKindIdTakeNoPartInEqualityOrHash)
{
    const TagModel a = dayTag();
    TagModel b = a;
    // Changing both ids leaves the tags equal with the same hash, so equality cannot tell whether
    // a tag moved to another session. The comment and the end day, changed below, do count.
    b.sessionId = QStringLiteral("s1");
    b.abstractTagId = QStringLiteral("other");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.comment = QStringLiteral("after work");
    EXPECT_NE(a, b);
    TagModel c = a;
    c.endDay = a.endDay.addDays(1);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a.toString().startsWith(QLatin1String("TagModel(integration: oura, id: t1, tagTypeCode: tag_generic_sauna")));
    // The closing bracket right after the colour is part of the check: nothing may follow it in
    // the text.
    EXPECT_TRUE(a.toString().contains(QLatin1String("comment: null, customName: sauna, color: 4294198070)")));
}

TEST(AbstractTagModel, CustomNameTakesNoPartAndTheMapUsesCamelCase)
{
    AbstractTagModel a{QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("Race"),
                       QStringLiteral("zavoriz"), QStringLiteral("#ff2196f3")};
    AbstractTagModel b = a;
    b.customName = std::nullopt;
    // Two kinds that differ just in their custom name are equal, so a comparison does not reveal a
    // renamed kind; the name has to be compared separately.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // TagModel's map writes the same notion as "tag_type_code", so the keys of the two maps are
    // not interchangeable.
    EXPECT_EQ(b.toMap().asMap().keys(),
              (std::vector<QString>{"id", "tagTypeCode", "customName", "integration", "color"}));
    EXPECT_TRUE(b.toMap()["customName"].isNull());
    EXPECT_EQ(a.toString(),
              QStringLiteral("AbstractTagModel(id: custom_Race, tagTypeCode: Race, integration: zavoriz, color: #ff2196f3)"));
    // Compares the custom name itself, since comparing the models would not notice its loss.
    EXPECT_EQ(AbstractTagModel::fromEntity(a.toEntity()).customName, a.customName);
}

TEST(TypedTag, ModelTakesTimesFromTheTagAndNamesFromTheKind)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1714550400);
    // The tag and its kind name different integrations, so the checks can tell which of the two
    // the model reads: the integration comes from the tag, the colour from the kind.
    const TypedTag typed{Tag{QStringLiteral("t9"), QStringLiteral("k"), t, t.addSecs(60), t, t, QStringLiteral("s"),
                             QStringLiteral("note"), QStringLiteral("zavoriz")},
                         AbstractTag{QStringLiteral("k"), QStringLiteral("race"), std::nullopt, QStringLiteral("oura"),
                                     QStringLiteral("0xff00ff00")}};
    const TagModel m = TagModel::fromEntity(typed);
    EXPECT_EQ(m.integration, QStringLiteral("zavoriz"));
    // The kind has no custom name, so its type code is shown.
    EXPECT_EQ(m.displayName(), QStringLiteral("race"));
    EXPECT_EQ(m.endTime, t.addSecs(60));
    EXPECT_EQ(m.sessionId, QStringLiteral("s"));
    EXPECT_EQ(m.abstractTagId, QStringLiteral("k"));
    EXPECT_EQ(typed.color(), QStringLiteral("0xff00ff00"));
}

TEST(TrainingSessionWithTags, MapCarriesTheSessionAndEachTagAndEqualityComparesTagsInOrder)
{
    TrainingSession session{.id = QStringLiteral("s1"), .type = QStringLiteral("running")};
    session.startTime = session.endTime = session.date = QDateTime::fromSecsSinceEpoch(1714550400);
    TrainingSessionWithTags bare{session, {}};
    EXPECT_EQ(bare.toMap().asMap().keys(), (std::vector<QString>{"trainingSession", "tags"}));
    EXPECT_TRUE(bare.toMap()["tags"].isList());
    // A session without tags gives an empty list, not a null or a missing key.
    EXPECT_EQ(bare.toMap()["tags"].size(), 0u);
    EXPECT_EQ(bare.toMap()["trainingSession"], session.toMap());

    TagModel first = dayTag();
    TagModel second = dayTag();
    // The tags need different ids; with two equal tags the reversed list below would be the same
    // list.
    second.id = QStringLiteral("t2");
    const TrainingSessionWithTags a{session, {first, second}};
    const TrainingSessionWithTags b{session, {second, first}};
    EXPECT_NE(a, b);
    // The hash does not depend on the order of the tags although equality does. Unequal objects
    // may share a hash, while equal ones must.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a, (TrainingSessionWithTags{session, {first, second}}));
    EXPECT_EQ(a.toMap()["tags"].at(1)["id"].toQString(), QStringLiteral("t2"));
    EXPECT_TRUE(a.toString().startsWith(QLatin1String("TrainingSessionWithTags(trainingSession: TrainingSession(id: s1")));
}

} // namespace
} // namespace zavoriz
