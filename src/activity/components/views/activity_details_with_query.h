#pragma once

#include "activity/activity_model.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace zavoriz {

class AbstractSettingsRepository;
class ActivityDetailsView;
class ZavorizButton;
class ZavorizDatabase;

// The activity of one calendar day, optionally of one integration: loads the day's records when
// made and on "Retry", and shows a progress indicator, the error, the details view of the one
// record, a list of the records to choose from (Oura, Polar, Garmin; a choice opens the record's
// details page on the navigator), or "No activity data found". An older load's answer never
// replaces a newer one's. UI thread.
class ActivityDetailsWithQuery final : public QWidget {
    Q_OBJECT
public:
    ActivityDetailsWithQuery(ZavorizDatabase &database, const QDate &date, const std::optional<QString> &integration,
                             AbstractSettingsRepository *settings = nullptr, QWidget *parent = nullptr);

    bool isWaiting() const { return m_waiting; }
    // The shown state's texts (title and message; the list's heading and its cards' titles and
    // subtitles); empty while waiting or showing one record.
    QStringList stateTexts() const { return m_stateTexts; }
    ActivityDetailsView *details() const { return m_details; }
    ZavorizButton *retryButton() const { return m_retry; }
    // The list's card of each record, in order.
    QList<QWidget *> choiceCards() const { return m_cards; }
    void retry();
    // Opens the details page of the i-th listed record (what a tap on its card does).
    void choose(int index);

signals:
    void settled();

private:
    void load();
    void show(QWidget *content);
    void showFound(const std::vector<DailyActivity> &activities);
    void showError(const QString &message);

    ZavorizDatabase &m_database;
    QDate m_date;
    std::optional<QString> m_integration;
    AbstractSettingsRepository *m_settings;
    quint64 m_generation = 0;
    bool m_waiting = true;
    QWidget *m_content = nullptr;
    ActivityDetailsView *m_details = nullptr;
    ZavorizButton *m_retry = nullptr;
    QList<QWidget *> m_cards;
    std::vector<DailyActivity> m_found;
    QStringList m_stateTexts;
};

}  // namespace zavoriz
