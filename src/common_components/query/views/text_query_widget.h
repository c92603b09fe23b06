#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;
class QVariantAnimation;

namespace zavoriz {

class ElidingLabel;

class TextQueryWidgetController;

// The value widget's content: the value in large type over "<n> data points", or the error
// icon and message of a failed fetch. Follows the controller. UI thread.
class TextQueryWidget final : public QWidget {
    Q_OBJECT
public:
    explicit TextQueryWidget(TextQueryWidgetController *controller, QWidget *parent = nullptr);

    QString valueText() const;
    QString countText() const;
    QString errorText() const;
    bool isShowingError() const;

private:
    void render();
    void animateValue(std::optional<double> target, bool whole);

    QPointer<TextQueryWidgetController> m_controller;
    QStackedLayout *m_stack = nullptr;
    ElidingLabel *m_value = nullptr;
    ElidingLabel *m_count = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_error = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QString m_valueText;                 // the value's final text
    std::optional<double> m_shownNumber; // the number last shown, where the next change counts from
};

} // namespace zavoriz
