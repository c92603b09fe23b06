#pragma once

#include "common_components/theme/views/application_theme.h"
#include "planning/templates/training_session_template.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class FlowLayout;
class KitButton;
class KitTextField;
class PlanningState;
class TagInputField;
class ZavorizCheckbox;

// One template of the sidebar: sport, title, description, planned time and distance, the
// Garmin badge and its tags with a field that adds one. A press and move drags the template
// onto the calendar; a click opens it in the editor; the menu button asks for its menu. With a
// planning state the tags come from its cache and a typed tag is added through it. UI thread.
class TemplateListItem final : public QFrame {
    Q_OBJECT
public:
    TemplateListItem(TrainingSessionTemplate t, PlanningState *planning, QWidget *parent = nullptr);

    const TrainingSessionTemplate &trainingTemplate() const { return m_template; }
    QStringList labels() const;   // the texts shown, in order (for tests)
    QStringList tagNames() const;  // the tag chips shown
    TagInputField *tagInput() const { return m_tagInput; }

signals:
    void editRequested(const zavoriz::TrainingSessionTemplate &t);
    void menuRequested(const zavoriz::TrainingSessionTemplate &t, const QPoint &globalPosition);
    // A press and move has started dragging the template; the drag runs on from here.
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void renderTags();

    TrainingSessionTemplate m_template;
    PlanningState *m_planning = nullptr;
    QStringList m_labels;
    QWidget *m_tagRow = nullptr;
    FlowLayout *m_tagLayout = nullptr;
    TagInputField *m_tagInput = nullptr;
    QStringList m_tagNames;
    QPoint m_pressPosition;
    bool m_pressed = false;
    bool m_dragged = false;
};

// The planning page's left column: "Templates" with New, Refresh and Settings, the search
// field, the switch for recorded sessions and the filtered, draggable template list (or its
// empty state). It draws the planning state and passes actions to the page. UI thread.
class TemplateSidebar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TemplateSidebar(PlanningState &planning, QWidget *parent = nullptr);

    // 300 wide; beside a calendar short of room it gives up width down to what its heading needs.
    static constexpr int kWidth = 300;
    static constexpr int kMinimumWidth = 250;
    QSize sizeHint() const override;

    // A theme switch draws the heading, the list and its empty state in the new colours.
    void refreshKitStyle() override;

    QString searchQuery() const { return m_query; }
    QString searchText() const; // as typed
    void setSearchText(const QString &text);
    QList<TemplateListItem *> items() const { return m_items; }
    QString emptyTitle() const { return m_emptyTitle; }   // empty while the list has items
    // The application directory the FIT export path lies in (read on each redraw; none while
    // it is not known yet).
    void setAppDirectory(std::function<std::optional<QString>()> appDirectory);
    // The FIT export path block while the FIT export is on, else nullptr.
    QWidget *exportPathWidget() const { return m_exportPath; }

signals:
    void createRequested();
    void settingsRequested();
    void editRequested(const zavoriz::TrainingSessionTemplate &t);
    void templateMenuRequested(const zavoriz::TrainingSessionTemplate &t, const QPoint &globalPosition);

private:
    void render();

    PlanningState &m_planning;
    QLabel *m_title = nullptr;
    QString m_query;
    KitTextField *m_search = nullptr;
    KitButton *m_refresh = nullptr;
    ZavorizCheckbox *m_showAll = nullptr;
    std::function<std::optional<QString>()> m_appDirectory;
    QVBoxLayout *m_exportPathSlot = nullptr;
    QWidget *m_exportPath = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<TemplateListItem *> m_items;
    QString m_emptyTitle;
};

}  // namespace zavoriz
