/*
 * Holds the state behind a form that creates or edits one kind of tag. A save checks the name,
 * builds the row, looks for a taken id where the rules ask for it, and then writes through the tag
 * controller or directly to the table. The outcome reaches the caller as a bool and the form
 * through the saving flag and the error text. Once writing or checking has begun, each path ends
 * in finishSave.
 */
#include "tags/abstract_tag_editor.h"

#include "tags/abstract_tag.h"
#include "tags/tag_controller.h"
#include "tags/tag_color.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QPromise>

#include <memory>

namespace zavoriz {

AbstractTagEditor::AbstractTagEditor(ZavorizDatabase &database, std::optional<AbstractTag> edited, QObject *parent,
                                     AbstractTagEditorRules rules)
    : QObject(parent), m_database(database), m_rules(std::move(rules)), m_edited(std::move(edited))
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
    // A new kind named "Tea" gets the id "custom_Tea". An edited one keeps its id even under a new
    // name, so the tags that refer to it stay attached.
    row.id = m_edited ? m_edited->id : QStringLiteral("custom_") + name;
    row.integration = m_edited ? m_edited->integration : QStringLiteral("zavoriz");
    // A foreign kind keeps its type code and changes only its custom name and colour. The branch
    // reads m_edited, so isForeignKind() may be true only while a kind is being edited.
    row.tagTypeCode = isForeignKind() ? m_edited->tagTypeCode : name;
    row.customName = name;
    row.color = m_rules.colorText(color);
    return row;
}

QFuture<bool> AbstractTagEditor::save(const QString &name, const QColor &color)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // A name of blanks counts as empty. The wording depends on the rules: a new kind gets either
    // "Failed to create tag: the name is empty" or the plain request for a name. The saving flag
    // has not been raised yet, so no savingChanged is emitted.
    if (name.trimmed().isEmpty()) {
        if (m_rules.refuseTakenIds) {
            finishSave(promise, QStringLiteral("the name is empty"));
        } else {
            setError(QStringLiteral("Please enter a tag name"));
            promise->addResult(false);
            promise->finish();
        }
        return promise->future();
    }
    const AbstractTag row = rowFor(name, color);
    m_saving = true;
    emit savingChanged();
    // An edit keeps its id and needs no check. A new kind without the rule goes straight to the
    // insert, which overwrites a row that already has the id.
    if (m_edited || !m_rules.refuseTakenIds) {
        store(row, promise);
        return promise->future();
    }
    // A new kind under the rules first checks that its id is free. The button stays disabled
    // from the check to the end of the write, so this form cannot race itself.
    whenDone(settle(getAbstractTagRows(m_database)), this,
             [this, row, promise](const Outcome<std::vector<AbstractTag>> &rows) {
                 // If the list cannot be read, the id cannot be shown to be free, so the save
                 // fails without writing.
                 if (!rows.ok()) {
                     finishSave(promise, rows.error);
                     return;
                 }
                 for (const AbstractTag &existing : *rows.value)
                     if (existing.id == row.id) {
                         finishSave(promise, QStringLiteral("a tag with the id \"%1\" exists already").arg(row.id));
                         return;
                     }
                 store(row, promise);
             });
    return promise->future();
}

void AbstractTagEditor::store(const AbstractTag &row, const std::shared_ptr<QPromise<bool>> &promise)
{
    QFuture<void> stored;
    // With a controller in the rules the write goes through it; otherwise it goes straight to the
    // table. Both routes yield one future, so the outcome is handled in one place.
    if (m_rules.tags)
        stored = m_edited ? m_rules.tags->updateAbstractTag(m_edited->id, row) : m_rules.tags->insertAbstractTag(row);
    else
        stored = m_edited ? updateAbstractTag(m_database, m_edited->id, row) : insertAbstractTag(m_database, row);
    whenDone(settle(stored), this, [this, promise](const Outcome<void> &outcome) {
        finishSave(promise, outcome.ok() ? std::optional<QString>() : std::optional<QString>(outcome.error));
    });
}

void AbstractTagEditor::finishSave(const std::shared_ptr<QPromise<bool>> &promise, const std::optional<QString> &failure)
{
    // False when the name was refused before saving began; the check avoids a change signal
    // without a change.
    if (m_saving) {
        m_saving = false;
        emit savingChanged();
    }
    if (failure)
        setError(QStringLiteral("Failed to %1 tag: %2")
                     .arg(m_edited ? QStringLiteral("update") : QStringLiteral("create"), *failure));
    else
        setError(std::nullopt);
    // Comes last, so whoever waits on the future already finds the saving flag lowered and the
    // error text up to date. A promise takes one result, so finishSave must run once per save.
    promise->addResult(!failure.has_value());
    promise->finish();
}

void AbstractTagEditor::setError(std::optional<QString> error)
{
    // Emits only on a real change: two saves failing with the same text signal once. The old text
    // also stays visible during a new save, until that save ends.
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

} // namespace zavoriz

#include "moc_abstract_tag_editor.cpp"
