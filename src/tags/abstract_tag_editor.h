#pragma once

#include "data/tables/abstract_tag.h"
#include "tags/tag_color.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>

namespace zavoriz {

class TagController;
class ZavorizDatabase;

// How a host's form stores a kind. The tag dialogs keep the defaults; the tags settings page
// stores "0x" colour texts, writes through the view tree's tag controller and refuses what would
// silently overwrite another kind.
struct AbstractTagEditorRules {
    // The colour text stored.
    QString (*colorText)(const QColor &) = editorColorText;
    // Writes go through this controller when set; its own write failures are recorded there
    // (and the save counts as done), not in the editor. It belongs to a tag provider above the
    // form's view, which outlives the form.
    TagController *tags = nullptr;
    // A blank name, or a new kind whose id "custom_<name>" is taken, fails the save ("Failed to
    // create tag: ...") instead of "Please enter a tag name" and an overwrite of the taken kind.
    bool refuseTakenIds = false;
};

// Creates a new kind of tag or edits an existing one: its name and colour. A new kind gets the id
// "custom_<name>" and the integration "zavoriz"; an edited kind keeps its id and integration, and
// one of another integration also keeps its type code. By default the colour is stored as
// "#aarrggbb" and a blank name is refused with "Please enter a tag name", storing nothing. UI
// thread; owned by its view.
class AbstractTagEditor final : public QObject {
    Q_OBJECT
public:
    AbstractTagEditor(ZavorizDatabase &database, std::optional<AbstractTag> edited, QObject *parent = nullptr,
                      AbstractTagEditorRules rules = {});

    bool isEditing() const { return m_edited.has_value(); }
    const std::optional<AbstractTag> &edited() const { return m_edited; }
    // Whether the note on type codes of other integrations applies.
    bool isForeignKind() const { return m_edited && m_edited->integration != QLatin1String("zavoriz"); }
    QString initialName() const;
    QColor initialColor() const; // blue for a new kind; the kind's colour read as the swatch does
    const std::optional<QString> &error() const { return m_error; }
    bool isSaving() const { return m_saving; }

    // The row that saving would store.
    AbstractTag rowFor(const QString &name, const QColor &color) const;
    // Stores the kind; true when stored. A failure sets error "Failed to create tag: <error>" or
    // "Failed to update tag: <error>" and gives false.
    QFuture<bool> save(const QString &name, const QColor &color);

signals:
    void errorChanged();
    void savingChanged();

private:
    void setError(std::optional<QString> error);
    void store(const AbstractTag &row, const std::shared_ptr<QPromise<bool>> &promise);
    void finishSave(const std::shared_ptr<QPromise<bool>> &promise, const std::optional<QString> &failure);

    ZavorizDatabase &m_database;
    AbstractTagEditorRules m_rules;
    std::optional<AbstractTag> m_edited;
    std::optional<QString> m_error;
    bool m_saving = false;
};

} // namespace zavoriz
