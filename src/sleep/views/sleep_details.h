#pragma once

#include "sleep/sleep_model.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace zavoriz {

class SleepChartsController;
class SleepHypnogramChart;
class SleepMultiTypeChart;
class ZavorizButton;
class ZavorizDatabase;

// The charts controller all sleep details views share: the registry's "sleep_charts" instance,
// registered there first when missing.
SleepChartsController &sleepChartsController();

// The heading date of a night's details: the day it ends, in the user's date format without its
// time part.
QString sleepDetailsHeadingDate(const Sleep &sleep);

// One night in full: the times, the key figures, the hypnogram, the heart-rate, HRV and
// breathing charts (each only with samples; their trackballs move together) and the details
// table, in one scrolling column at most 900 pixels wide.
class SleepDetails final : public QWidget {
    Q_OBJECT
public:
    explicit SleepDetails(const Sleep &sleep, QWidget *parent = nullptr);

    const Sleep &sleep() const { return m_sleep; }
    SleepHypnogramChart *hypnogram() const { return m_hypnogram; }
    // "hr", "hrv", "breathing": the chart of that variable, nullptr when the night has none.
    SleepMultiTypeChart *variableChart(const QString &key) const;
    // The section titles in order ("SLEEP STAGES", "HEART RATE", ..., "DETAILS").
    QStringList sectionTitles() const { return m_sections; }
    // The key figures' labels in order ("DURATION", ...), and the detail rows as "label: value".
    QStringList keyFigureLabels() const { return m_figures; }
    QStringList detailRows() const { return m_details; }
    // The gaps between detail groups (one fewer than the groups).
    int detailGroupCount() const { return m_detailGroups; }

private:
    Sleep m_sleep;
    SleepHypnogramChart *m_hypnogram = nullptr;
    SleepMultiTypeChart *m_charts[3] = {nullptr, nullptr, nullptr};
    QStringList m_sections;
    QStringList m_figures;
    QStringList m_details;
    int m_detailGroups = 0;
};

// Looks a night up by id (and integration, compared without case) once, then shows it, or
// "Sleep session not found" with the id, or "Error loading sleep session" with the error and a
// "Retry" that looks it up again.
class SleepDetailsViewWithQuery final : public QWidget {
    Q_OBJECT
public:
    SleepDetailsViewWithQuery(ZavorizDatabase &database, const QString &sleepId,
                              const std::optional<QString> &integration, QWidget *parent = nullptr);

    SleepDetails *details() const { return m_details; }
    bool isWaiting() const { return m_waiting; }
    // The shown state's texts (title and message; empty while waiting or showing the night).
    QStringList stateTexts() const { return m_stateTexts; }
    ZavorizButton *retryButton() const { return m_retry; }
    void retry();

signals:
    void settled();

private:
    void load();
    void show(QWidget *content);
    void showFound(const std::optional<Sleep> &sleep);
    void showError(const QString &message);

    ZavorizDatabase &m_database;
    QString m_sleepId;
    std::optional<QString> m_integration;
    quint64 m_generation = 0;
    bool m_waiting = true;
    QWidget *m_content = nullptr;
    SleepDetails *m_details = nullptr;
    ZavorizButton *m_retry = nullptr;
    QStringList m_stateTexts;
};

}  // namespace zavoriz
