#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace zavoriz {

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

    QPointer<TextQueryWidgetController> m_controller;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_error = nullptr;
};

}  // namespace zavoriz
