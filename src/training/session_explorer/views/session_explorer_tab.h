#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "training/model/training_session_model.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace zavoriz {

class KitButton;

// The chip of one workbench session: "Running - 2024-05-01 07:05", tinted with the session's
// colour (stronger while hovered, the change animated over 100 ms), with a "more" button and a
// close button. It reports the pointer entering and leaving so the workbench can highlight the
// session. UI thread.
class SessionExplorerTab final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        TrainingSession session;
        std::function<void()> onTap;
        std::function<void(bool)> onHover;
        std::function<void()> onClose;
        QString title;   // shown when the type and the start give no text
        std::optional<QColor> color;
    };

    explicit SessionExplorerTab(Options options, QWidget *parent = nullptr);

    // The type capitalised, " - ", the start as yyyy-MM-dd HH:mm.
    static QString tabText(const TrainingSession &session, const QString &fallback);
    // The fill: the colour at 0.7 hovered and 0.3 otherwise; without a colour the theme's
    // primary at 0.7 hovered and transparent otherwise.
    static QColor tabColor(const std::optional<QColor> &color, bool hovered);

    QString text() const;
    bool isHovered() const { return m_hovered; }
    QColor currentColor() const { return m_current; }
    QList<ZavorizMenuItem> getTabContextMenuItems();

    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onHoverChange(bool hovered);

    Options m_options;
    QLabel *m_label = nullptr;
    KitButton *m_more = nullptr;
    KitButton *m_close = nullptr;
    bool m_hovered = false;
    QColor m_current;
    QVariantAnimation m_animation;
};

} // namespace zavoriz
