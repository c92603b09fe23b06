#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zone_bounds.h"
#include "training/model/training_session_model.h"

#include <QFrame>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class ElidingLabel;

class AbstractSettingsRepository;
class ZavorizDatabase;

// A compact summary card of one session: sport icon, start date, type, and "duration", "hr avg"
// (bpm) and "distance" (km), each with its unit or "-" when the session has none. The date follows the user's
// date format, loaded from the settings on each build ("dd.MM.yyyy" without one). `trailing` (may be null)
// sits at the end of the first row. UI thread.
class TrainingSessionCard final : public QFrame, public KitControl {
    Q_OBJECT
public:
    TrainingSessionCard(TrainingSession session, QWidget *trailing = nullptr,
                        AbstractSettingsRepository *settings = nullptr, QWidget *parent = nullptr);

    QString dateText() const;
    QString titleText() const;
    void refreshKitStyle() override;

private:
    void setDatePattern(const QString &pattern);

    TrainingSession m_session;
    QLabel *m_icon = nullptr;
    ElidingLabel *m_date = nullptr;
    ElidingLabel *m_title = nullptr;
};

// The dashboard's recent-training widget: loads once, when it is made, the session of the past
// week that starts last and shows its card with a button that opens its details; otherwise a
// loading, "No training sessions for past week" or failure box 100 high. The session is read
// with the athlete's zones and unit (`zones`; the athlete settings file when empty), so an
// athlete who counts in miles sees miles as on the session's page. UI thread.
class TrainingCardWithFuture final : public QWidget {
    Q_OBJECT
public:
    using ZonesLoader = std::function<QFuture<TrainingZones>()>;

    TrainingCardWithFuture(ZavorizDatabase &database, AbstractSettingsRepository *settings,
                           ZonesLoader zones = {}, QWidget *parent = nullptr);
    // Over the registry's database and settings; a failure box without a database.
    static QWidget *create();

    TrainingSessionCard *card() const { return m_card; }
    QString messageText() const;

signals:
    void loaded();

private:
    QStackedLayout *m_stack = nullptr;
    QLabel *m_message = nullptr;
    TrainingSessionCard *m_card = nullptr;
};

} // namespace zavoriz
