/*
 * Builds user info records, hands them to the card and compares the avatar letter, title and
 * badges it derives from them. The table covers the fallback from display name to email to
 * nothing, and repeated integrations. A separate test checks that the heading for integrations is
 * left out when there are none.
 */
#include "settings_pages/account/views/user_info_card.h"

#include "tags/views/tag_views_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace zavoriz {
namespace {

// The first four fields are input, with links holding integration names in the order they are
// added; the last three are what the card must show.
struct CardCase {
    const char *name;
    QString displayName;
    QString email;
    QStringList links;
    QString letter;
    QString title;
    QStringList badges;
};

class UserInfoCardCases : public ::testing::TestWithParam<CardCase> {};

TEST_P(UserInfoCardCases, ShowsTheNameLetterAndEachIntegrationOnce)
{
    const CardCase &c = GetParam();
    ZavorizUserInfo info;
    info.user.id = QStringLiteral("u1");
    info.user.displayName = c.displayName;
    info.user.email = c.email;
    for (const QString &link : c.links)
        info.integrations << IntegrationWithMethod{link};
    testing::ViewHost host(520, 200);
    auto *card = new UserInfoCard(info);
    host.layout->addWidget(card);
    host.layout->addStretch(1);
    EXPECT_EQ(card->avatarLetter(), c.letter);
    EXPECT_EQ(card->title(), c.title);
    EXPECT_EQ(card->badges(), c.badges);
    // Wrapped in std::string because comparing two char pointers would compare addresses, not
    // text.
    if (std::string(c.name) == "links")
        testing::screenshotBothThemes(*host.window, QStringLiteral("settings_user_info"));
}

INSTANTIATE_TEST_SUITE_P(
    Records, UserInfoCardCases,
    ::testing::Values(CardCase{"name", QStringLiteral("anna"), QStringLiteral("a@x.org"), {}, QStringLiteral("A"),
                               QStringLiteral("anna"), {}},
                      CardCase{"email", QString(), QStringLiteral("bob@x.org"), {}, QStringLiteral("B"),
                               QStringLiteral("bob@x.org"), {}},
                      CardCase{"nothing", QString(), QString(), {}, QString(), QString(), {}},
                      CardCase{"links", QStringLiteral("anna"), QString(),
                               {QStringLiteral("polar"), QStringLiteral("garmin"), QStringLiteral("polar")},
                               QStringLiteral("A"), QStringLiteral("anna"),
                               {QStringLiteral("polar-oauth"), QStringLiteral("garmin-oauth")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UserInfoCard, WithoutIntegrationsHasNoHeading)
{
    ZavorizUserInfo info;
    info.user.displayName = QStringLiteral("anna");
    UserInfoCard card(info);
    for (const QLabel *label : card.findChildren<QLabel *>())
        EXPECT_NE(label->text(), QStringLiteral("Active Integrations"));
}

} // namespace
} // namespace zavoriz
