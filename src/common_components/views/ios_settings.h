#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace zavoriz {

// Grouped settings lists of the mobile-size pages: sections with an upper-case header and an
// optional footer, holding rows on a rounded panel separated by hairlines. UI thread.

enum class IosSettingsListTileType { Navigation, Info, Action };

class IosSettingsListTile final : public QAbstractButton, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subtitle;
        QWidget *leading = nullptr;   // taken over by the row
        std::function<void()> onTap;
        IosSettingsListTileType type = IosSettingsListTileType::Navigation;
        QString detail;
        std::optional<QColor> titleColor;   // the theme's text colour when absent
    };

    explicit IosSettingsListTile(Options options, QWidget *parent = nullptr);

    IosSettingsListTileType type() const { return m_options.type; }
    bool showsChevron() const { return m_options.type == IosSettingsListTileType::Navigation; }
    bool showsDetail() const;

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textLeft() const;
    Options m_options;
};

// A labelled form row: leading view, label, content taking the rest, trailing view.
class IosFormRow final : public QWidget, public KitControl {
    Q_OBJECT
public:
    IosFormRow(const QString &label, QWidget *content, QWidget *trailing = nullptr, QWidget *leading = nullptr,
               std::function<void()> onTap = {}, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// The upper-case caption of a section ("GRAPH TYPE"), in the theme's secondary grouped text
// colour; also for a group whose content is not a panel of rows.
QLabel *iosSectionHeader(const QString &header, QWidget *parent = nullptr);

class IosSettingsSection final : public QWidget, public KitControl {
    Q_OBJECT
public:
    IosSettingsSection(const QString &header, const QList<QWidget *> &rows, const QString &footer = {},
                       std::optional<QMargins> margin = {}, QWidget *parent = nullptr);

    int separatorCount() const { return m_separators; }
    QString shownHeader() const { return m_header; }
    void refreshKitStyle() override;

private:
    QString m_header;
    int m_separators = 0;
    QList<QWidget *> m_texts;
};

// The account header of the settings page: the signed-in user (avatar with initials and
// the name), or an invitation to sign in when there is no user.
struct AccountHeaderUser {
    QString displayName;
    QString email;
};

class IosUserAccountHeader final : public QWidget {
    Q_OBJECT
public:
    IosUserAccountHeader(std::optional<AccountHeaderUser> user, std::function<void()> onTap,
                         std::function<void()> onSignIn = {}, QWidget *parent = nullptr);

    IosSettingsListTile *row() const { return m_row; }

private:
    IosSettingsListTile *m_row = nullptr;
};

}  // namespace zavoriz
