#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/value.h"
#include "sleep/sleep_model.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace zavoriz {

class ElidingLabel;
class FlowLayout;
class ZavorizDatabase;
class ZavorizIcon;
class ZavorizIconButton;

// The user's date pattern from the settings ("yyyy-MM-dd" without them).
QString sleepUserDatePattern();

// A night on a card: its date, duration ("7h 5m") and source, and its heart rate, HRV,
// breathing rate and sleep score, each beside the average of the last 28 days (loaded once when
// the card is made). The open button shows the night's details. It restyles on a theme switch.
class SleepCard final : public QWidget, public KitControl {
    Q_OBJECT
public:
    SleepCard(const Sleep &sleep, ZavorizDatabase &database, QWidget *parent = nullptr);

    const Sleep &sleep() const { return m_sleep; }
    QString durationText() const;
    // "Loading...", "Error loading data" or empty once the figures are shown.
    QString comparisonStateText() const;
    // The compared figures as "label value (average)", in display order.
    QStringList comparisonTexts() const { return m_comparisons; }
    ZavorizIconButton *openButton() const { return m_open; }
    bool isLoaded() const { return m_loaded; }

    // What the open button does; by default the details of the night in a window (desktop) or
    // a page.
    void setOpenAction(std::function<void(const Sleep &)> action) { m_openAction = std::move(action); }

    void refreshKitStyle() override;

signals:
    void averagesShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAverages(const ValueMap *averages);
    // A card narrower than a roomy one (a dashboard slot beside the open sidebar) draws with
    // tighter margins and gaps, and lets its titles shrink further, so that the whole date and
    // every figure stay on it.
    void applyCompact(bool compact);

    Sleep m_sleep;
    ZavorizDatabase &m_database;
    QWidget *m_comparison = nullptr;
    ZavorizIcon *m_icon = nullptr;
    QLabel *m_source = nullptr;
    QStringList m_comparisons;
    ZavorizIconButton *m_open = nullptr;
    QHBoxLayout *m_header = nullptr;
    QList<ElidingLabel *> m_titles;
    FlowLayout *m_comparisonFlow = nullptr;
    bool m_compact = false;
    bool m_loaded = false;
    std::function<void(const Sleep &)> m_openAction;
};

// Last night's sleep as a card: loads the current day's sleeps once and shows the first, or
// "No sleep data for last night", or "Failed to load sleep data".
class SleepCardWithFuture final : public QWidget {
    Q_OBJECT
public:
    explicit SleepCardWithFuture(ZavorizDatabase &database, QWidget *parent = nullptr);
    SleepCardWithFuture(ZavorizDatabase &database, const QDate &day, QWidget *parent = nullptr);

    SleepCard *card() const { return m_card; }
    QString stateText() const { return m_stateText; }
    bool isLoaded() const { return m_loaded; }

signals:
    void loaded();

private:
    void showFound(const std::vector<Sleep> &sleeps);
    void showFailure();
    void showState(QWidget *content, const QString &text);

    ZavorizDatabase &m_database;
    SleepCard *m_card = nullptr;
    QWidget *m_content = nullptr;
    QString m_stateText;
    bool m_loaded = false;
};

}  // namespace zavoriz
