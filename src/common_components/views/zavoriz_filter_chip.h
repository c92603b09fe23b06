#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_filter.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace zavoriz {

class KitButton;

// One row filter as a small rounded chip: "<field> <comparison> <values>" in the field's
// colour, an optional edit button and a remove button. It grows into place when created,
// swells a little while hovered and shrinks away before it reports a removal; the owner of the
// filter list removes the filter in the callback. UI thread.
class ZavorizFilterChip final : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int entryMs = 300;
    static constexpr int exitMs = 250;
    static constexpr int hoverMs = 150;

    ZavorizFilterChip(const ZavorizFilter &filter, std::function<void()> onRemove, std::function<void()> onEdit = {},
                      QWidget *parent = nullptr);

    // "type = (run OR running)", "hr_average > 150", "type =" without values.
    static QString labelText(const ZavorizFilter &filter);

    const ZavorizFilter &filter() const { return m_filter; }
    QString text() const { return labelText(m_filter); }
    KitButton *removeButton() const { return m_remove; }
    KitButton *editButton() const { return m_edit; }   // nullptr without an edit callback
    bool isHovered() const { return m_hovered; }
    bool isRemoving() const { return m_removing; }
    // The factor the chip is drawn at now.
    double drawScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Made before it stands in its window, the chip sizes its buttons for that window when shown.
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animateRemoval();
    void onHoverChange(bool hovered);
    void sizeButtons();   // the buttons fit the icons the kit draws at the window's size
    int labelWidth() const;

    ZavorizFilter m_filter;
    std::function<void()> m_onRemove;
    std::function<void()> m_onEdit;
    KitButton *m_edit = nullptr;
    KitButton *m_remove = nullptr;
    QVariantAnimation *m_entry = nullptr;
    QVariantAnimation *m_exit = nullptr;
    QVariantAnimation *m_hover = nullptr;
    bool m_hovered = false;
    bool m_removing = false;
};

}  // namespace zavoriz
