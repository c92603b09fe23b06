#pragma once

#include "data/tables/abstract_tag.h"

#include <QObject>

#include <optional>

namespace zavoriz {

// Which form the tags settings page shows: the kind of tag being edited, or a new one. The two
// are never set together. UI thread; one instance lives in the service registry.
class SettingsTagsPageController final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<AbstractTag> &editedTag() const { return m_editedTag; }
    bool isAdding() const { return m_adding; }
    bool isFormOpen() const { return m_editedTag.has_value() || m_adding; }

    void startEditing(const AbstractTag &tag);
    void startAdding();
    void cancelEditing();

signals:
    void formChanged();

private:
    void set(std::optional<AbstractTag> edited, bool adding);

    std::optional<AbstractTag> m_editedTag;
    bool m_adding = false;
};

} // namespace zavoriz
