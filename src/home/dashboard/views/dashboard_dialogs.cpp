/*
 * Asks for confirmation before a dashboard is deleted and for a new name when one is renamed,
 * leaving the actual work to callbacks passed in by the caller. The show() functions open a dialog
 * and return a future, while the two forms are bodies that look up the dialog around them and
 * dismiss it. Both forms dismiss first and run the callback afterwards. Typed names pass through
 * the validator, which strips slashes, and then through renameTarget(), which decides whether
 * there is anything to rename.
 */
#include "home/dashboard/views/dashboard_dialogs.h"

#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "utils/then_in.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavoriz {

QFuture<void> DashboardDeleteDialog::show(QWidget *context, std::function<void()> onConfirm)
{
    return andThen(
        ZavorizDialog::confirmDestructive(
            context, QStringLiteral("Delete Dashboard"),
            QStringLiteral("Are you sure you want to delete this dashboard? This action cannot be undone."),
            QStringLiteral("Delete")),
        [onConfirm = std::move(onConfirm)](std::optional<bool> confirmed) {
            // An empty answer counts as a refusal, and an empty callback is skipped.
            if (confirmed.value_or(false) && onConfirm)
                onConfirm();
        });
}

// Compares after trimming and with regard to case: with "Home" as the present name, " Home " and "
// " give nothing, while "home" gives "home".
std::optional<QString> DashboardRenameDialog::renameTarget(const QString &presentName, const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name == presentName)
        return std::nullopt;
    return name;
}

// The form runs the rename callback itself, so the dialog's result is dropped and the future
// carries no value.
QFuture<void> DashboardRenameDialog::show(QWidget *context, const QString &presentName,
                                          std::function<void(const QString &)> onRename)
{
    ZavorizDialogOptions dialog;
    dialog.title = QStringLiteral("Rename Dashboard");
    return andThen(
        ZavorizDialog::show(new DashboardRenameForm(presentName, std::move(onRename)), context, dialog),
        [](const ZavorizDialog::Result &) {});
}

DashboardRenameForm::DashboardRenameForm(const QString &presentName,
                                         std::function<void(const QString &)> onRename, QWidget *parent)
    : QWidget(parent), m_presentName(presentName), m_onRename(std::move(onRename))
{
    setObjectName(QStringLiteral("DashboardRenameDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    ZavorizTextFieldOptions options;
    options.label = QStringLiteral("Dashboard Name");
    options.text = presentName;
    options.width = 440;
    options.autofocus = true;
    // Enter takes the same path as the button; the text handed in is ignored because rename()
    // reads the field itself.
    options.onSubmitted = [this](const QString &) { rename(); };
    m_field = new ZavorizDenseTextField(std::move(options));
    m_field->setObjectName(QStringLiteral("dashboardNameField"));
    // The field is the validator's parent, so the validator is deleted along with it.
    m_field->setValidator(new DashboardNameValidator(m_field));
    column->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new KitButton(KitButton::Kind::Ghost, QStringLiteral("Cancel"), [this] { close(); }));
    m_rename = new ZavorizButton(QStringLiteral("Rename"), [this] { rename(); });
    row->addWidget(m_rename);
    // Adding the row to the form's layout is what makes the buttons children of the form.
    column->addLayout(row);
}

// A blank or unchanged name still closes the dialog, but without calling the callback.
void DashboardRenameForm::rename()
{
    const std::optional<QString> name = DashboardRenameDialog::renameTarget(m_presentName, m_field->text());
    // The name and the callback are copied to locals before closing, so nothing after close()
    // reads a member, even if dismissing the dialog destroys the form.
    const auto onRename = m_onRename;
    close();
    if (name && onRename)
        onRename(*name);
}

// Does nothing when no dialog encloses the form.
void DashboardRenameForm::close()
{
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->dismiss();
}

DashboardDeleteForm::DashboardDeleteForm(std::function<void()> onConfirm, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardDeleteDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *message = new QLabel(
        QStringLiteral("Are you sure you want to delete this dashboard? This action cannot be undone."));
    message->setWordWrap(true);
    column->addWidget(message);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    const auto close = [this] {
        if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
            dialog->dismiss();
    };
    row->addWidget(new KitButton(KitButton::Kind::Ghost, QStringLiteral("Cancel"), close));
    // The dialog is dismissed before the action runs; "Cancel" shares the same closing step but
    // runs no action.
    row->addWidget(new KitButton(KitButton::Kind::Destructive, QStringLiteral("Delete"), [close, onConfirm] {
        close();
        if (onConfirm)
            onConfirm();
    }));
    column->addLayout(row);
}

// Cleans the text in place instead of rejecting it, and moves the cursor back by the number of
// characters removed before it. For "My/Home" with the cursor at 4, the text becomes "MyHome" and
// the head "My/H" becomes "MyH", so the cursor goes to 3.
QValidator::State DashboardNameValidator::validate(QString &input, int &position) const
{
    // fixup() only removes characters, so an equal length means an unchanged text.
    const qsizetype before = input.size();
    // Has to be taken before fixup() changes the input, or the removed characters could no longer
    // be counted.
    const QString head = input.left(position);
    fixup(input);
    if (input.size() != before) {
        QString cleanHead = head;
        fixup(cleanHead);
        position = int(cleanHead.size());
    }
    // Even an empty text is acceptable here; renameTarget() deals with blank names.
    return Acceptable;
}

void DashboardNameValidator::fixup(QString &input) const
{
    input.remove(QLatin1Char('/'));
    input.remove(QLatin1Char('\\'));
}

} // namespace zavoriz

#include "moc_dashboard_dialogs.cpp"
