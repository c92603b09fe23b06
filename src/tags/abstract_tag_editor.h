#pragma once

#include "data/tables/abstract_tag.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace zavoriz {

class ZavorizDatabase;

// Creates a new kind of tag or edits an existing one: its name and colour. A new kind gets the id
// "custom_<name>" and the integration "zavoriz"; an edited kind keeps its id and integration, and
// one of another integration also keeps its type code. The colour is stored as "#aarrggbb". A
// blank name is refused with "Please enter a tag name" and stores nothing. UI thread; owned by
// its view.
class AbstractTagEditor final : public QObject {
    Q_OBJECT
public:
    AbstractTagEditor(ZavorizDatabase &database, std::optional<AbstractTag> edited, QObject *parent = nullptr);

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

    ZavorizDatabase &m_database;
    std::optional<AbstractTag> m_edited;
    std::optional<QString> m_error;
    bool m_saving = false;
};

} // namespace zavoriz
