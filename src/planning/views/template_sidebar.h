#pragma once

#include "planning/templates/training_session_template.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QFrame>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zavoriz {

class KitButton;
class KitTextField;
class PlanningState;
class ZavorizCheckbox;

// One template of the sidebar: sport, title, description, planned time and distance and the
// Garmin badge. A press and move drags the template onto the calendar; a click opens it in
// the editor; the menu button asks for its menu. UI thread.
class TemplateListItem final : public QFrame {
    Q_OBJECT
public:
    explicit TemplateListItem(TrainingSessionTemplate t, QWidget *parent = nullptr);

    const TrainingSessionTemplate &trainingTemplate() const { return m_template; }
    QStringList labels() const;   // the texts shown, in order (for tests)

signals:
    void editRequested(const zavoriz::TrainingSessionTemplate &t);
    void menuRequested(const zavoriz::TrainingSessionTemplate &t, const QPoint &globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TrainingSessionTemplate m_template;
    QStringList m_labels;
    QPoint m_pressPosition;
    bool m_pressed = false;
    bool m_dragged = false;
};

// The planning page's left column: "Templates" with New, Refresh and Settings, the search
// field, the switch for recorded sessions and the filtered, draggable template list (or its
// empty state). It draws the planning state and passes actions to the page. UI thread.
class TemplateSidebar final : public QWidget {
    Q_OBJECT
public:
    explicit TemplateSidebar(PlanningState &planning, QWidget *parent = nullptr);

    QString searchQuery() const { return m_query; }
    void setSearchText(const QString &text);
    QList<TemplateListItem *> items() const { return m_items; }
    QString emptyTitle() const { return m_emptyTitle; }   // empty while the list has items

signals:
    void createRequested();
    void settingsRequested();
    void editRequested(const zavoriz::TrainingSessionTemplate &t);
    void templateMenuRequested(const zavoriz::TrainingSessionTemplate &t, const QPoint &globalPosition);

private:
    void render();

    PlanningState &m_planning;
    QString m_query;
    KitTextField *m_search = nullptr;
    KitButton *m_refresh = nullptr;
    ZavorizCheckbox *m_showAll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<TemplateListItem *> m_items;
    QString m_emptyTitle;
};

}  // namespace zavoriz
