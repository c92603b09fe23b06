#pragma once

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace zavoriz {

class ZavorizCheckbox;

using ItemLabel = std::function<QString(const QVariant &)>;

// The single-choice dropdown over any items (as QVariant). On desktop a select fixed to the
// width, each option with its full label as tooltip; on a mobile-size window a tappable field
// that opens the labelled picker sheet. A value that is not among the items is shown with its
// label all the same. Disabled: half opacity and it cannot open. UI thread.
class ZavorizDropdownButton final : public QWidget, public KitControl {
    Q_OBJECT
public:
    // As Options::width: the control takes the whole width its layout gives it.
    static constexpr int fillWidth = 0;

    struct Options {
        QList<QVariant> items;
        std::optional<QVariant> value;
        std::function<void(const QVariant &)> onChanged;
        ItemLabel itemLabel;     // the item's own text form when absent
        QString placeholder;
        QString label;           // caption above the control
        int width = 200;         // fillWidth (or less): the full width of its place
        bool enabled = true;
    };

    explicit ZavorizDropdownButton(Options options, QWidget *parent = nullptr);

    bool isMobileVariant() const { return m_mobileVariant; }
    const std::optional<QVariant> &value() const { return m_options.value; }
    QString labelOf(const QVariant &item) const;
    QString shownText() const;          // the chosen item's label or the placeholder
    QString closedSelectText() const;   // desktop: what the closed select shows, cut to fit
    QComboBox *comboBox() const { return m_combo; }
    QAbstractButton *mobileField() const { return m_field; }

    void setValue(const std::optional<QVariant> &value);
    void refreshKitStyle() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    // The combo box at the value: its item, or the value's label when it is not among the items.
    void showValueInCombo();
    void choose(const QVariant &item);
    void openSheet();

    Options m_options;
    bool m_mobileVariant = false;
    bool m_built = false;
    QLabel *m_caption = nullptr;
    QComboBox *m_combo = nullptr;
    QAbstractButton *m_field = nullptr;
};

// A chip of a checkbox, a label and, while ticked, an 80-wide dropdown.
class ZavorizChipWithDropdown final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString label;
        bool selected = false;
        std::function<void(bool)> onSelectedChanged;
        std::optional<QVariant> value;
        std::function<void(const QVariant &)> onValueChanged;
        QList<QVariant> items;
        QString placeholder;
        ItemLabel itemLabel;
        // A dot in this colour before the checkbox (the colour of the series the chip shows).
        std::optional<QColor> color;
    };

    explicit ZavorizChipWithDropdown(Options options, QWidget *parent = nullptr);

    const std::optional<QColor> &color() const { return m_options.color; }

    ZavorizDropdownButton *dropdown() const { return m_dropdown; }
    ZavorizCheckbox *checkbox() const { return m_checkbox; }
    void setSelected(bool selected);
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
    ZavorizCheckbox *m_checkbox = nullptr;
    ZavorizDropdownButton *m_dropdown = nullptr;
};

// The dense list row: title (medium title, weight 600), subtitle, trailing icon.
class ZavorizListTile final : public QAbstractButton, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subtitle;
        QChar trailingIcon;
        std::function<void()> onTap;
        bool selected = false;
        std::optional<QColor> tileColor;
        std::optional<QColor> selectedTileColor;
        std::optional<QColor> hoverColor;
        int radius = 8;
        const QColor ThemeColors::*trailingIconColor = &ThemeColors::onSurface;   // read from the current theme
    };

    explicit ZavorizListTile(Options options, QWidget *parent = nullptr);

    bool isSelectedTile() const { return m_options.selected; }
    void setSelectedTile(bool selected);
    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
};

}  // namespace zavoriz
