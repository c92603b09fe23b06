#pragma once

#include "data/tables/abstract_tag.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace zavoriz {

class AddTagView;
class TagListController;
class ZavorizDatabase;
class ZavorizIconButton;

// Every kind of tag with its swatch, name, source and type code, kept current while abstract_tags
// changes. A tap reports the kind; the delete button asks first and then deletes the kind with its
// tags and template tags (a failure is logged and shown in an error toast). UI thread.
class TagList final : public QWidget {
    Q_OBJECT
public:
    TagList(ZavorizDatabase &database, std::function<void(const AbstractTag &)> onTagTap, QWidget *parent = nullptr);

    TagListController &controller() const { return *m_controller; }
    // What is shown: "loading", "empty" or "list".
    QString shownState() const;
    int rowCount() const;
    // The row widgets' delete buttons and tap targets, in list order (for tests and hosts).
    QWidget *row(int index) const;
    ZavorizIconButton *deleteButton(int index) const;
    void tapRow(int index);
    // Asks "Delete Tag" and deletes the kind when confirmed.
    void confirmDelete(int index);

private:
    void render();

    TagListController *m_controller;
    std::function<void(const AbstractTag &)> m_onTagTap;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QLabel *m_empty;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
};

// Where users manage their kinds of tag: the list, the editor for a new or a tapped kind, and
// "Assign Tags" for today. Shown as the content of a kit dialog; it has no actions of its own.
class TagListDialog final : public QWidget {
    Q_OBJECT
public:
    explicit TagListDialog(ZavorizDatabase &database, QWidget *parent = nullptr);
    // Uses the registry's database.
    explicit TagListDialog(QWidget *parent = nullptr);

    bool isShowingEditor() const { return m_editor != nullptr; }
    const std::optional<AbstractTag> &editedTag() const { return m_editedTag; }
    TagList *list() const { return m_list; }
    AddTagView *editor() const { return m_editor; }
    ZavorizIconButton *toggleButton() const { return m_toggle; }

    // The header's icon button: opens the editor for a new kind, or closes an open editor.
    void toggleEditor();
    void openEditor(std::optional<AbstractTag> kind);
    void closeEditor();
    // Opens the assign-tag dialog for now, in day mode.
    void assignTags();

private:
    ZavorizDatabase &m_database;
    TagList *m_list = nullptr;
    QPointer<AddTagView> m_editor;
    std::optional<AbstractTag> m_editedTag;
    QVBoxLayout *m_body = nullptr;
    ZavorizIconButton *m_toggle = nullptr;
};

} // namespace zavoriz
