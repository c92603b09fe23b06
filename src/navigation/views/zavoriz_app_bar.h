#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace zavoriz {

class ElidingLabel;

// A page's app bar: leading view (a back button or the account button), centred title (text or
// a view) and action views at the right, on the page background without elevation. UI thread.
class ZavorizAppBar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit ZavorizAppBar(const QString &title = {}, QWidget *parent = nullptr);

    QString title() const;
    QWidget *leading() const { return m_leading; }
    QWidget *titleView() const { return m_titleView; }
    const QList<QWidget *> &actions() const { return m_actions; }

    void setTitle(const QString &title);
    // Replaces the title text by a view (taken over); nullptr goes back to the text.
    void setTitleView(QWidget *view);
    void setLeading(QWidget *view);
    void setActions(const QList<QWidget *> &actions);
    // Paints the bar in this colour instead of the theme's surface (none: the surface again).
    void setBackgroundColor(std::optional<QColor> color);
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    ElidingLabel *m_title = nullptr;
    QWidget *m_titleView = nullptr;
    QWidget *m_leading = nullptr;
    QWidget *m_actionsBox = nullptr;
    QHBoxLayout *m_actionsLayout = nullptr;
    QList<QWidget *> m_actions;
    std::optional<QColor> m_background;
};

} // namespace zavoriz
