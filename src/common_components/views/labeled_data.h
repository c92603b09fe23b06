#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QTextEdit;
class QVariantAnimation;

namespace zavoriz {

enum class DataOrientation { Horizontal, Vertical };

// A named, already formatted value, optionally with the month's average; while hovered a
// card above it repeats both (only when an average is given). UI thread.
class LabeledData final : public QWidget, public KitControl {
    Q_OBJECT
public:
    LabeledData(const QString &name, const QString &value, std::optional<QString> monthAverage = {},
                DataOrientation orientation = DataOrientation::Vertical, QWidget *parent = nullptr);
    // The card lives on the window: it goes with the figure.
    ~LabeledData() override;

    const QString &name() const { return m_name; }
    const QString &value() const { return m_value; }
    bool isHovered() const { return m_hovered; }
    bool isHoverCardShown() const;
    QWidget *hoverCard() const { return m_card; }

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void setHovered(bool hovered);
    void placeCard();

    QString m_name;
    QString m_value;
    std::optional<QString> m_average;
    DataOrientation m_orientation;
    bool m_hovered = false;
    QPointer<QWidget> m_card; // the window may delete it first
    QVariantAnimation *m_cardAnimation = nullptr;
};

// A caption above a bold value with an optional unit on the same baseline.
class CompactLabeledData final : public QWidget, public KitControl {
    Q_OBJECT
public:
    CompactLabeledData(const QString &caption, const QString &value, const QString &unit = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QString m_value;
    QString m_unit;
};

// A short text in a rounded outline (badge). Given less than its width (a row narrower than a
// long badge), it cuts the text in the middle and shows it whole as its tooltip.
class OutlinedText final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit OutlinedText(const QString &text, std::optional<QColor> outline = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void refreshKitStyle() override { update(); }
    // The text as drawn at the badge's width.
    QString shownText() const;
    // A line the tooltip always shows (under the whole text when the badge shortens it).
    void setDetail(const QString &detail);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();

    QString m_text;
    std::optional<QColor> m_outline;
    QString m_detail;
};

// JSON text pretty-printed and coloured by token class, selectable, scrolling inside a box of
// at most maxHeight (200 by default). Text that is not JSON is shown unchanged.
class JsonHighlightedWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit JsonHighlightedWidget(const QString &json, int maxHeight = 200, QWidget *parent = nullptr);

    QTextEdit *textView() const { return m_view; }
    QString shownText() const;
    void refreshKitStyle() override;
    // As high as its text, up to the bound given; it scrolls beyond that.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_json;
    QTextEdit *m_view;
};

}  // namespace zavoriz
