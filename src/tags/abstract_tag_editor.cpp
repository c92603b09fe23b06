#include "tags/abstract_tag_editor.h"

#include "tags/abstract_tag.h"
#include "tags/tag_color.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QPromise>

#include <memory>

namespace zavoriz {

AbstractTagEditor::AbstractTagEditor(ZavorizDatabase &database, std::optional<AbstractTag> edited, QObject *parent)
    : QObject(parent), m_database(database), m_edited(std::move(edited))
{
}

QString AbstractTagEditor::initialName() const
{
    return m_edited ? m_edited->customName.value_or(QString()) : QString();
}

QColor AbstractTagEditor::initialColor() const
{
    return m_edited ? readSwatchColor(m_edited->color) : QColor::fromRgba(kEditorDefaultBlue);
}

AbstractTag AbstractTagEditor::rowFor(const QString &name, const QColor &color) const
{
    AbstractTag row;
    row.id = m_edited ? m_edited->id : QStringLiteral("custom_") + name;
    row.integration = m_edited ? m_edited->integration : QStringLiteral("zavoriz");
    row.tagTypeCode = isForeignKind() ? m_edited->tagTypeCode : name;
    row.customName = name;
    row.color = editorColorText(color);
    return row;
}

QFuture<bool> AbstractTagEditor::save(const QString &name, const QColor &color)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    if (name.trimmed().isEmpty()) {
        setError(QStringLiteral("Please enter a tag name"));
        promise->addResult(false);
        promise->finish();
        return promise->future();
    }
    const AbstractTag row = rowFor(name, color);
    QFuture<void> stored = m_edited ? updateAbstractTag(m_database, m_edited->id, row) : insertAbstractTag(m_database, row);
    m_saving = true;
    emit savingChanged();
    whenDone(settle(stored), this, [this, promise](const Outcome<void> &outcome) {
        m_saving = false;
        emit savingChanged();
        if (outcome.ok())
            setError(std::nullopt);
        else
            setError(QStringLiteral("Failed to %1 tag: %2")
                         .arg(m_edited ? QStringLiteral("update") : QStringLiteral("create"), outcome.error));
        promise->addResult(outcome.ok());
        promise->finish();
    });
    return promise->future();
}

void AbstractTagEditor::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

} // namespace zavoriz
