#pragma once

#include "tags/assign_tag_controller.h"
#include "tags/tag_model.h"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace zavoriz {

class AddTagView;
class KitButton;
class ZavorizDatabase;
class ZavorizTextField;

struct AssignTagDialogOptions {
    // Called with the tags made, after a successful assignment.
    std::function<void(const std::vector<TagModel> &)> onSave;
    // Session mode when given, else day mode.
    std::optional<QString> sessionId;
    // The registry's database when null.
    ZavorizDatabase *database = nullptr;
    // The search behind the similar-session offer; the registry's TagSessionSearch when empty,
    // else the text search of the stored records.
    TagSessionSearch search;
};

// Puts kinds of tag on one session or one day. The dialog closes when "Assign" is pressed and the
// assignment runs afterwards; when nothing was chosen or storing failed it opens again with the
// choice, comment, date and message. After a session was tagged, records found by the tag's name
// are offered in the similar-sessions dialog. UI thread.
class AssignTagDialog final {
public:
    // Completes when the dialog, and every reopening of it, has closed (not waiting for the offer).
    static QFuture<void> show(QWidget *context, const QDateTime &date, AssignTagDialogOptions options = {});
};

// The content of the assign-tag dialog: the session header or the day picker, the comment, the
// message, the kinds to choose from, and "Create New Tag", which shows the tag editor in place.
class AssignTagView final : public QWidget {
    Q_OBJECT
public:
    AssignTagView(ZavorizDatabase &database, AssignTagController &controller, QWidget *parent = nullptr);

    AssignTagController &controller() const { return m_controller; }
    bool isShowingCreateTag() const { return m_editor != nullptr; }
    ZavorizTextField *commentField() const { return m_comment; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *headerTypeLabel() const { return m_headerType; }
    QLabel *headerTimeLabel() const { return m_headerTime; }
    KitButton *dateButton() const { return m_dateButton; }
    KitButton *createButton() const { return m_createButton; }
    AddTagView *editor() const { return m_editor; }
    // The kinds' cards in list order.
    QList<QWidget *> tagCards() const;

    void showCreateTag(bool shown);

private:
    void renderTags();
    void renderHeader();
    void renderError();
    void renderDate();
    QString userDatePattern() const;

    ZavorizDatabase &m_database;
    AssignTagController &m_controller;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_assignPage = nullptr;
    QWidget *m_createPage = nullptr;
    QVBoxLayout *m_createLayout = nullptr;
    QPointer<AddTagView> m_editor;
    QLabel *m_headerType = nullptr;
    QLabel *m_headerTime = nullptr;
    KitButton *m_dateButton = nullptr;
    ZavorizTextField *m_comment = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    KitButton *m_createButton = nullptr;
};

} // namespace zavoriz
