#pragma once

#include "app/theme/views/application_theme.h"

#include <QColor>
#include <QList>
#include <QScrollArea>

class QVBoxLayout;

namespace zavoriz {

// The scrolling frame of every mobile settings page: the sections and gaps from top to bottom
// with 16 above and below, on black (dark theme) or 0xFFF2F2F7 (light), with a thin scroll bar.
// UI thread.
class IosSettingsScrollView final : public QScrollArea, public KitControl {
    Q_OBJECT
public:
    explicit IosSettingsScrollView(const QList<QWidget *> &children = {}, QWidget *parent = nullptr);

    // The background of the mobile settings pages in the current theme.
    static QColor background();

    void addChild(QWidget *child);
    void addGap(int height);
    // Replaces every child (the old ones are deleted later).
    void setChildren(const QList<QWidget *> &children);

    void refreshKitStyle() override;

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
};

} // namespace zavoriz
