#pragma once

#include "activity/activity_model.h"
#include "common_components/theme/views/application_theme.h"

#include <QFrame>

class QLabel;

namespace zavoriz {

class AbstractSettingsRepository;

// A compact summary of one day's activity: the date in the user's date pattern (loaded from the
// settings each time the card is made; "dd.MM.yyyy" when they fail or have none; empty while
// loading), "Activity Summary", and "steps", "Calories Total" and "Score". UI thread.
class ActivityCard final : public QFrame, public KitControl {
    Q_OBJECT
public:
    // settings: none takes the registry's settings repository, if any.
    explicit ActivityCard(DailyActivity activity, AbstractSettingsRepository *settings = nullptr,
                          QWidget *parent = nullptr);

    QString dateText() const;
    // "<label>: <value>" of the three figures, in order.
    QStringList figureTexts() const { return m_figures; }
    void refreshKitStyle() override;

signals:
    void dateShown();

private:
    void setDatePattern(const QString &pattern);

    DailyActivity m_activity;
    QLabel *m_icon = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_title = nullptr;
    QStringList m_figures;
};

}  // namespace zavoriz
