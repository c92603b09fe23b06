#pragma once

#include "common_components/theme/views/application_theme.h"
#include "settings/athlete_settings/zone_text.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace zavoriz {

// How a row's bounds are picked: whole numbers, reals picked as whole numbers (stored as 56.0),
// or whole minutes of a pace (the seconds become 00).
enum class ZoneInputType { Integer, Decimal, Pace };

// One editable zone of the mobile zone editors: the name typed in place, the bounds chosen with
// the kit's number picker on a tap, and a swipe from right to left that deletes the row (no
// confirmation). The texts belong to the caller: every change is handed to onChanged. UI thread.
class ZoneInputRow final : public QWidget, public KitControl {
    Q_OBJECT
public:
    using Changed = std::function<void(const ZoneRowTexts &)>;

    ZoneInputRow(ZoneRowTexts texts, Changed onChanged, std::function<void()> onDelete, ZoneInputType inputType,
                 std::optional<QString> unit, int minValue, int maxValue, QWidget *parent = nullptr);

    const ZoneRowTexts &texts() const { return m_texts; }
    QLineEdit *nameEdit() const { return m_name; }
    QLabel *lowerLabel() const { return m_lower; }
    QLabel *upperLabel() const { return m_upper; }
    int swipeOffset() const { return m_offset; }

    // Opens the picker for a bound, as a tap on its text does.
    void pickLower();
    void pickUpper();

    // Where a picker starts for a bound text, and the text a picked number gives.
    static int pickerStart(ZoneInputType type, const QString &text);
    static QString pickedText(ZoneInputType type, int value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override; // the window's width picks the sizes
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The swipe, in the row's coordinates: a press, a move (true once it slides the row), and
    // its end, which deletes the row when it went far enough (later: after the current event).
    void pressAt(QPoint at);
    bool moveTo(QPoint at);
    void endSwipe(bool later);
    void pick(bool lower);
    void placeContent();
    void render();

    ZoneRowTexts m_texts;
    Changed m_onChanged;
    std::function<void()> m_onDelete;
    ZoneInputType m_type;
    std::optional<QString> m_unit;
    int m_maxValue;
    QWidget *m_content = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_lower = nullptr;
    QLabel *m_dash = nullptr;
    QLabel *m_upper = nullptr;
    // The swipe: where the press was, whether it became a drag, and the shift (0 or less).
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_offset = 0;
    bool m_narrow = false; // the sizes in use are those of a window narrower than 600
};

} // namespace zavoriz
