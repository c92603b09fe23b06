// The dialogs of MetricsPage and the saved-view actions behind them: choosing, saving, deleting
// and updating a saved view, and adding a graph to a dashboard.

#include "metrics/views/metrics_page.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/views/metrics_page_log.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {

namespace {

// A dialog's content column, 300 wide.
QWidget *dialogColumn(const QString &text, QVBoxLayout *&column)
{
    // The column is built without a parent: the caller receives it, fills in the rest through the
    // layout returned in column, and then hands it to ZavorizDialog::show.
    auto *content = new QWidget;
    content->setFixedWidth(300);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *label = new QLabel(text, content);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addSpacing(16);
    return content;
}

} // namespace

// Runs when the saved-view selector changes, and gets the view's name rather than the view. The
// name is looked up in the controller's current list; one that is no longer there changes nothing.
void MetricsPage::chooseSavedView(const QString &name)
{
    MetricsPageController *c = controller();
    if (!c)
        return;
    // An empty name is the selector's "Current View" entry, so it drops the selection instead of
    // searching for a view.
    if (name.isEmpty()) {
        c->clearSelectedSavedView();
        return;
    }
    for (const SavedView &view : c->savedViews()) {
        if (view.name == name) {
            // The first view of that name wins. Nobody waits for the load, so its failure goes to
            // the log, and the return keeps the loop from walking the list any further once
            // loading has begun.
            logFailures(c->loadSavedView(view), QStringLiteral("Loading a saved view"));
            return;
        }
    }
}

// The "Save" action starts the write and keeps the dialog open; the dialog is closed by the
// write's completion, not by the click.
void MetricsPage::openSaveViewDialog()
{
    QVBoxLayout *column = nullptr;
    QWidget *content = dialogColumn(QStringLiteral("Enter a name for this view:"), column);
    ZavorizTextFieldOptions fieldOptions;
    fieldOptions.label = QStringLiteral("View Name");
    fieldOptions.autofocus = true;
    auto *field = new ZavorizDenseTextField(fieldOptions, content);
    field->setObjectName(QStringLiteral("viewNameField"));
    column->addWidget(field);
    // The "Save" action needs the dialog before it exists, so it captures this shared holder,
    // which is filled in after show(). Being a QPointer, it reads as null once the dialog has been
    // destroyed.
    auto dialog = std::make_shared<QPointer<ZavorizDialog>>();
    // Shared by the action and its completion: set while a save is running, so that a second click
    // on "Save" does not start another.
    auto busy = std::make_shared<bool>(false);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Save View");
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}},
        ZavorizDialogAction{
            QStringLiteral("Save"), QVariant(true), ZavorizDialogActionStyle::Primary,
            [this, field, dialog, busy](std::optional<QVariant> &) {
                // Trimmed first, so a name of blanks alone counts as empty and leaves the dialog
                // open.
                const QString name = field->text().trimmed();
                MetricsPageController *c = controller();
                if (name.isEmpty() || !c || *busy)
                    return false; // stays open
                *busy = true;
                whenDone(c->saveCurrentView(name), this, [this, name, dialog, busy](const QString &error) {
                    *busy = false;
                    // The user may have closed the dialog while the save was running. The save is
                    // not called back then; only the closing and the notice are skipped.
                    if (!*dialog)
                        return;
                    (*dialog)->dismiss();
                    // An empty error string means success, the one case in which the notice is
                    // shown.
                    if (error.isEmpty())
                        showZavorizSuccessSnackbar(this, QStringLiteral("Success"),
                                                   QStringLiteral("View saved as '%1'").arg(name));
                });
                return false;
            }},
    };
    // The content must be inside its dialog before containing() can find that dialog, so the
    // holder is filled only after show().
    ZavorizDialog::show(content, this, options);
    *dialog = ZavorizDialog::containing(content);
}

// Asks before deleting the selected view and does nothing without one. It follows the pattern of
// openSaveViewDialog: a shared holder and busy flag, and a dialog that closes when the deletion
// has settled.
void MetricsPage::openDeleteViewDialog()
{
    MetricsPageController *c = controller();
    if (!c || !c->selectedSavedView())
        return;
    // A copy, because the selection can change while the dialog is open: the view deleted is then
    // still the one named in the question.
    const SavedView view = *c->selectedSavedView();
    auto *content =
        new QLabel(QStringLiteral("Are you sure you want to delete the view '%1'?").arg(view.name));
    content->setWordWrap(true);
    content->setObjectName(QStringLiteral("deleteViewText"));
    auto dialog = std::make_shared<QPointer<ZavorizDialog>>();
    auto busy = std::make_shared<bool>(false);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Delete View");
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}},
        ZavorizDialogAction{
            QStringLiteral("Delete"), QVariant(true), ZavorizDialogActionStyle::Destructive,
            [this, view, dialog, busy](std::optional<QVariant> &) {
                // Fetched again at the click instead of captured, since the controller found on
                // opening may be gone by now.
                MetricsPageController *c = controller();
                if (!c || *busy)
                    return false;
                *busy = true;
                whenDone(c->deleteSavedView(view), this, [this, view, dialog, busy](const QString &error) {
                    *busy = false;
                    if (!*dialog)
                        return;
                    (*dialog)->dismiss();
                    if (error.isEmpty())
                        showZavorizSuccessSnackbar(this, QStringLiteral("Success"),
                                                   QStringLiteral("View '%1' deleted").arg(view.name));
                });
                return false;
            }},
    };
    ZavorizDialog::show(content, this, options);
    *dialog = ZavorizDialog::containing(content);
}

// Overwrites the selected view without asking. With no dialog to track, the completion checks the
// page itself and shows its notice only while the page is visible.
void MetricsPage::updateSelectedView()
{
    MetricsPageController *c = controller();
    if (!c || !c->selectedSavedView())
        return;
    // Taken before the update starts, as the selection may be another one, or none, when the
    // completion reads the name.
    const QString name = c->selectedSavedView()->name;
    whenDone(c->updateSavedView(*c->selectedSavedView()), this, [this, name](const QString &error) {
        if (error.isEmpty() && isVisible())
            showZavorizSuccessSnackbar(this, QStringLiteral("Success"),
                                       QStringLiteral("View '%1' updated").arg(name));
    });
}

// Fetches the dashboards' names first and opens the dialog only once they have arrived, so with no
// dashboards the user gets an error notice instead of an empty list.
void MetricsPage::openAddToDashboard(const QString &graphId)
{
    MetricsPageController *c = controller();
    if (!c)
        return;
    whenDone(c->getAvailableDashboards(), this, [this, graphId](const QStringList &names) {
        if (names.isEmpty()) {
            showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                     QStringLiteral("No dashboards available"));
            return;
        }
        QVBoxLayout *column = nullptr;
        QWidget *content = dialogColumn(QStringLiteral("Select a dashboard:"), column);
        column->setSpacing(0);
        auto dialog = std::make_shared<QPointer<ZavorizDialog>>();
        // One flag for all the buttons below: while the graph is being added to one dashboard, a
        // click on another is ignored too.
        auto busy = std::make_shared<bool>(false);
        for (int i = 0; i < names.size(); ++i) {
            // The gap goes between buttons only, so three dashboards get two gaps of 8 and nothing
            // precedes the first.
            if (i > 0)
                column->addSpacing(8);
            const QString name = names[i];
            auto *button = new ZavorizButton(
                name,
                [this, name, graphId, dialog, busy] {
                    MetricsPageController *c = controller();
                    if (!c || *busy)
                        return;
                    *busy = true;
                    // settle() turns a failure into a value, so a single completion handles both
                    // results and can show the error's text in the notice.
                    whenDone(settle(c->addToDashboard(name, graphId)), this,
                             [this, dialog, busy, name](const Outcome<void> &added) {
                                 *busy = false;
                                 if (!*dialog)
                                     return;
                                 (*dialog)->dismiss();
                                 if (added.ok()) {
                                     showZavorizSuccessSnackbar(this, QStringLiteral("Success"),
                                                                QStringLiteral("Added to dashboard"));
                                 } else {
                                     metricsPageLog().error(
                                         QStringLiteral("Error adding a graph to dashboard %1: %2")
                                             .arg(name, added.error));
                                     showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                                              QStringLiteral("Error adding to dashboard: ") +
                                                                  added.error);
                                 }
                             });
                },
                content);
            button->setObjectName(QStringLiteral("dashboardChoice"));
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(button);
        }
        ZavorizDialogOptions options;
        options.title = QStringLiteral("Add to Dashboard");
        // Choosing a dashboard is done by the buttons in the content, which leaves "Cancel" as the
        // dialog's only action.
        options.actions = {ZavorizDialogAction{
            QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}}};
        ZavorizDialog::show(content, this, options);
        *dialog = ZavorizDialog::containing(content);
    });
}

} // namespace zavoriz
