#pragma once

#include "common_components/views/zavoriz_context_menu.h"
#include "tags/tag_model.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace zavoriz {

struct AbstractTag;
class SessionTagsWatch;
class TrainingSessionDetailsController;
class ZavorizDatabase;
class ZavorizIconButton;

// The "TAGS" block of a session's page: a field to tag the session with a typed name, a menu of
// the known kinds ("Advanced tag options", with "Open tag dialog" first), and a chip per tag of
// the session whose close icon deletes that tag at once. Follows the stored tags. UI thread.
class TagsSection final : public QWidget {
    Q_OBJECT
public:
    TagsSection(TrainingSessionDetailsController &controller, ZavorizDatabase &database,
                QWidget *parent = nullptr);

    // The chips' names as shown.
    QStringList chipNames() const;
    ZavorizIconButton *menuButton() const { return m_menuButton; }

    // What the input field and the menu do; the futures end after the snackbar.
    QFuture<void> addTagToSession(const QString &name);
    QFuture<void> openTagMenu();
    // The menu's entries for the kinds loaded: "Open tag dialog", then one per kind in order,
    // each with a dot in the kind's colour.
    QList<ZavorizMenuItem> tagMenuItems(const std::vector<AbstractTag> &kinds);

private:
    void showTags(const std::vector<TagModel> &tags);

    TrainingSessionDetailsController &m_controller;
    ZavorizDatabase &m_database;
    SessionTagsWatch *m_watch = nullptr;
    QWidget *m_chips = nullptr;
    QVBoxLayout *m_layout = nullptr;
    ZavorizIconButton *m_menuButton = nullptr;
};

} // namespace zavoriz
