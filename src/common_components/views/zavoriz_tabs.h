#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;

namespace zavoriz {

// The component kit's tabs: a row of labelled tabs above the page of the selected one. Every
// page stays alive while another shows. UI thread.
class ZavorizTabs final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit ZavorizTabs(QWidget *parent = nullptr);

    int currentIndex() const;
    int count() const;
    QTabBar *tabBar() const { return m_bar; }
    QWidget *page(int index) const;

    // Takes ownership of the page.
    void addTab(const QString &label, QWidget *page);
    void setCurrentIndex(int index);
    void setTabBarHeight(int height);
    void refreshKitStyle() override;

signals:
    void currentChanged(int index);

private:
    QTabBar *m_bar = nullptr;
    QStackedWidget *m_pages = nullptr;
};

// The component kit's segmented toggle: two or more joined buttons of which one is chosen, each
// with an icon (a Material icon name) and a label. UI thread.
class ZavorizSegmentedToggle final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Segment {
        QString label;
        const char *icon = nullptr;
    };

    explicit ZavorizSegmentedToggle(std::vector<Segment> segments, int selected = 0,
                                    QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    QAbstractButton *segmentButton(int index) const;

    void setSelectedIndex(int index);
    void refreshKitStyle() override;

signals:
    void selectedChanged(int index);

private:
    std::vector<Segment> m_segments;
    QButtonGroup *m_group = nullptr;
    int m_selected = 0;
};

} // namespace zavoriz
