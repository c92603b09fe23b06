/*
 * Draws one account's summary card from a record that is read once, in the constructor: the texts
 * are copied into labels and the record is not kept, so a changed account needs a new card. The
 * constructor builds the widgets first and then calls refreshKitStyle, which sets only fonts and
 * colours and can run again when the theme changes. The integrations part exists only when there
 * is at least one badge.
 */
#include "settings_pages/account/views/user_info_card.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

UserInfoCard::UserInfoCard(const ZavorizUserInfo &info, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserInfoCard"));
    const ZavorizUser &user = info.user;
    // An account without a display name is shown by its e-mail; with both empty, the title and the
    // avatar stay blank.
    const QString name = user.displayName.isEmpty() ? user.email : user.displayName;
    for (const IntegrationWithMethod &link : info.integrations) {
        const QString badge = link.name + QStringLiteral("-oauth");
        // Two links named "abc" give one "abc-oauth" badge, at the place of the first.
        if (!m_badges.contains(badge))
            m_badges << badge;
    }

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 12);
    auto *row = new QHBoxLayout;
    m_avatar = new QLabel(name.isEmpty() ? QString() : name.left(1).toUpper());
    m_avatar->setFixedSize(40, 40);
    m_avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    m_title = new QLabel(name);
    names->addWidget(m_title);
    m_signedIn = new QLabel(QStringLiteral("Signed in"));
    names->addWidget(m_signedIn);
    row->addLayout(names, 1);
    layout->addLayout(row);
    // Without badges m_heading and m_divider stay null, which refreshKitStyle relies on.
    if (!m_badges.isEmpty()) {
        m_divider = new QFrame;
        m_divider->setFixedHeight(1);
        layout->addWidget(m_divider);
        m_heading = new QLabel(QStringLiteral("Active Integrations"));
        layout->addWidget(m_heading);
        auto *boxes = new QWidget;
        auto *flow = new FlowLayout(boxes, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &badge : m_badges)
            flow->addWidget(new OutlinedText(badge));
        layout->addWidget(boxes);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ZavorizPlatformCard(content));
    refreshKitStyle();
}

QString UserInfoCard::avatarLetter() const
{
    return m_avatar->text();
}

QString UserInfoCard::title() const
{
    return m_title->text();
}

void UserInfoCard::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    // The radius of 20 is half of the fixed 40 by 40 size, which makes the square a circle; change
    // both together.
    m_avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 20px;").arg(cssColor(t.primary)));
    m_avatar->setFont(textFont(TextStyle::MediumTitle, 0, 700));
    m_title->setFont(textFont(TextStyle::LargeTitle));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    m_signedIn->setFont(textFont(TextStyle::MediumBody));
    m_signedIn->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.kitMutedForeground)));
    // The heading and the divider are made together, so this one test covers both.
    if (m_heading) {
        m_heading->setFont(textFont(TextStyle::MediumTitle));
        m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
        m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(t.outlineVariant)));
    }
}

} // namespace zavoriz

#include "moc_user_info_card.cpp"
