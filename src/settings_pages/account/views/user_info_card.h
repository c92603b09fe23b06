#pragma once

#include "common_components/theme/views/application_theme.h"
#include "authentication/zavoriz_user.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace zavoriz {

// The signed-in account at the top of the desktop settings page: an avatar with the first
// letter of the name (or e-mail), the name, "Signed in", and the account's integrations as
// "<name>-oauth" badges, each name once. Display only; UI thread.
class UserInfoCard final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit UserInfoCard(const ZavorizUserInfo &info, QWidget *parent = nullptr);

    // The avatar's letter, the title, and the badges in order (for tests).
    QString avatarLetter() const;
    QString title() const;
    QStringList badges() const { return m_badges; }

    void refreshKitStyle() override;

private:
    QStringList m_badges;
    QLabel *m_avatar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_signedIn = nullptr;
    QLabel *m_heading = nullptr;
    QWidget *m_divider = nullptr;
};

} // namespace zavoriz
