#pragma once

#include "sleep/full_screen_sleep_controller.h"
#include "sleep/sleep_model.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zavoriz {

class SleepDetails;
class ZavorizDatabase;

// One night full screen, pushed as a page: its details beside the column "Previous day
// activity" with the day's activity card and a card per training session around the night.
// It takes over the controller and starts its loads once. UI thread.
class FullScreenSleep final : public QWidget {
    Q_OBJECT
public:
    // The cards of the column: ActivityCard and TrainingSessionCard unless replaced; a factory
    // left empty shows the record as a plain card with its kind, source and date.
    struct CardFactories {
        std::function<QWidget *(const DailyActivity &)> activity;
        std::function<QWidget *(const TrainingSession &)> session;
    };
    static void setCardFactories(CardFactories factories);

    FullScreenSleep(const Sleep &sleep, FullScreenSleepController *controller, QWidget *parent = nullptr);

    // Pushes the page for the night on the application's navigator, with the loaders of the
    // open database; nullptr without a navigator.
    static FullScreenSleep *open(const Sleep &sleep, ZavorizDatabase &database);

    SleepDetails *details() const { return m_details; }
    FullScreenSleepController &controller() const { return *m_controller; }
    // The column's title and one line per card, in order.
    QStringList columnTexts() const { return m_columnTexts; }

private:
    void renderColumn();

    FullScreenSleepController *m_controller;
    SleepDetails *m_details = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QStringList m_columnTexts;
};

}  // namespace zavoriz
