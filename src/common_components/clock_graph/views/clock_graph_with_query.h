#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class ClockGraphWidget;
class ClockGraphWithQueryController;
class ZavorizProgressSpinner;

// The clock-graph widget's content: a busy indicator while the controller loads, the clock
// when there are points, else "No data to display.". A new clock (growing in again) after each
// fetch. UI thread.
class ClockGraphWithQuery final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit ClockGraphWithQuery(ClockGraphWithQueryController *controller, QWidget *parent = nullptr);

    // The message in the theme's text colour (after a theme switch).
    void refreshKitStyle() override;

    enum class Shown { Loading, Clock, NoData };
    Shown shown() const { return m_shown; }
    ClockGraphWidget *clock() const { return m_clock; }
    QString messageText() const;
    bool showsSpinner() const;

private:
    void render();

    QPointer<ClockGraphWithQueryController> m_controller;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_message = nullptr;
    ZavorizProgressSpinner *m_spinner = nullptr;
    ClockGraphWidget *m_clock = nullptr;
    Shown m_shown = Shown::NoData;
};

}  // namespace zavoriz
