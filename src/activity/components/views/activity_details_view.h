#pragma once

#include "activity/activity_model.h"
#include "activity/components/activity_class_data.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

namespace zavoriz {

class AbstractSettingsRepository;
class ActivityClassGraph;
class ZavorizIconButton;

// One day's activity of one integration on a scrolling page at most 500 wide (the whole width on
// a mobile-size window): the date and source, the key figures, the steps and calories summaries,
// the time per activity level and, when the record has classes, the class timeline with a
// "Full Screen" button. Its controller is registered under activityDetailsControllerTag() while
// the view lives. UI thread.
// The registry tag of a record's details controller: "<date in ms since the epoch>-<integration>".
QString activityDetailsControllerTag(const DailyActivity &activity);

class ActivityDetailsView final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityDetailsView(const DailyActivity &activity, AbstractSettingsRepository *settings = nullptr,
                                 QWidget *parent = nullptr);

    ~ActivityDetailsView() override;

    ActivityDetailsController &controller() const { return *m_controller; }
    QString dateText() const;
    QString integrationText() const;
    // Upper-cased labels of the key figures with their values ("STEPS: 9100"), then the
    // sections' rows ("Daily Steps: 9100 / 10000"), then the section titles.
    QStringList figureTexts() const { return m_figures; }
    QStringList rowTexts() const { return m_rows; }
    QStringList sectionTitles() const { return m_sections; }
    ActivityClassGraph *classGraph() const { return m_graph; }
    ZavorizIconButton *fullScreenButton() const { return m_fullScreen; }
    // Opens the class timeline in a dialog of 80 % of the window.
    void openFullScreen();

signals:
    void dateShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setDatePattern(const QString &pattern);
    void updateWidth();

    std::shared_ptr<ActivityDetailsController> m_controller;
    QString m_tag;
    QWidget *m_content = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_integration = nullptr;
    ActivityClassGraph *m_graph = nullptr;
    ZavorizIconButton *m_fullScreen = nullptr;
    QStringList m_figures;
    QStringList m_rows;
    QStringList m_sections;
};

}  // namespace zavoriz
