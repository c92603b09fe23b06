/*
 * Asks for a name and stores a set of filters under it. ZavorizFilterSaveDialog::show puts a
 * ZavorizFilterSaveView into a dialog, and the view works on its own copy of the filters, from
 * which the chips can remove entries. Enter in the name field and the Save button both lead to
 * onSave(), which checks the name, starts the repository's save and either closes the dialog or
 * shows an error under the field. m_saving spans the time between start and outcome and holds back
 * a second save.
 */
#include "filter/views/zavoriz_filter_save_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_filter_chip.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "filter/file_zavoriz_filter_repository.h"
#include "utils/future_outcome.h"
#include "utils/then_in.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

// The filters are taken by value, so removing chips here leaves the caller's list alone. The
// repository is not owned and may be null; onSave() then reports a failed save.
ZavorizFilterSaveView::ZavorizFilterSaveView(ZavorizFilters filters, AbstractZavorizFilterRepository *repository, QWidget *parent)
    : QWidget(parent), m_filters(std::move(filters)), m_repository(repository)
{
    setObjectName(QStringLiteral("filterSaveView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Save Filter"), this);
    title->setFont(textFont(TextStyle::LargeTitle));
    column->addWidget(title);

    ZavorizTextFieldOptions options;
    options.label = QStringLiteral("Filter name");
    options.hint = QStringLiteral("Enter a name for this filter");
    options.autofocus = true;
    options.onSubmitted = [this](const QString &) { onSave(); };
    m_name = new ZavorizTextField(options, this);
    // Keeps the layout from squeezing the field below the height it asks for.
    m_name->setMinimumHeight(m_name->sizeHint().height());
    column->addWidget(m_name);

    auto *heading = new QLabel(QStringLiteral("Filters to save:"), this);
    heading->setFont(textFont(TextStyle::MediumTitle));
    column->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(200);
    // Made without a parent because setWidget() below gives it to the scroll area. The FlowLayout
    // installs itself on it, and renderChips() finds it again through m_chips->layout().
    m_chips = new QWidget;
    new FlowLayout(m_chips, 4, 4);
    scroll->setWidget(m_chips);
    // The list lies on the dialog's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches this fill on.
    m_chips->setAutoFillBackground(false);
    column->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new ZavorizTextButton(QStringLiteral("Cancel"), [this] { close(); }, this);
    m_save = new ZavorizButton(QStringLiteral("Save"), [this] { onSave(); }, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // Needs m_chips and its layout, both made above.
    renderChips();
}

QString ZavorizFilterSaveView::errorMessage() const
{
    return m_name->errorText();
}

// Reached from the button and from Enter in the field. A name of blanks only is trimmed to nothing
// and refused like an empty one.
void ZavorizFilterSaveView::onSave()
{
    // Ignores a second press while a save is still running, which would otherwise store the
    // filters twice.
    if (m_saving)
        return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setError(QStringLiteral("Name cannot be empty"));
        return;
    }
    if (!m_repository) {
        setError(QStringLiteral("Failed to save filter"));
        return;
    }
    // The copies get fresh ids, so the stored filters do not share an id with those still in use
    // by the caller. A retry after a failure makes new ones again.
    ZavorizFilters copies;
    for (const ZavorizFilter &filter : m_filters)
        copies.push_back(filter.copyWith(newTimeBasedUuidText()));
    m_saving = true;
    // settle() turns a failure into an Outcome, so this handler runs in both cases and m_saving is
    // reset even when the save failed; without that the user could not try again.
    whenDone(settle(m_repository->saveFilter(name, copies)), this, [this](const Outcome<void> &outcome) {
        m_saving = false;
        if (!outcome.ok()) {
            setError(QStringLiteral("Failed to save filter"));
            return;
        }
        // The window is fetched while the view still sits in its dialog, because the snackbar
        // needs a context after close(). saved() is emitted before close(), so directly connected
        // receivers run with the view in place.
        QWidget *context = window();
        emit saved();
        close();
        showZavorizSnackbar(context, QStringLiteral("Success"), QStringLiteral("Filter saved"), SnackbarType::Success);
    });
}

// Rebuilds the chips from m_filters, at construction and after a removal.
void ZavorizFilterSaveView::renderChips()
{
    QLayout *layout = m_chips->layout();
    clearLayoutLater(layout);
    for (const ZavorizFilter &filter : m_filters) {
        layout->addWidget(new ZavorizFilterChip(filter, [this, filter] {
            // The chip under removal is the sender's owner: rebuild after this event.
            ZavorizFilters next;
            // Removal goes by equality, so entries that compare equal leave together: from A, B,
            // A, removing A leaves B.
            for (const ZavorizFilter &f : m_filters) {
                if (!(f == filter))
                    next.push_back(f);
            }
            m_filters = std::move(next);
            // The queued call has this view as its context, so Qt drops it if the view is
            // destroyed before it runs.
            QMetaObject::invokeMethod(this, [this] { renderChips(); }, Qt::QueuedConnection);
        }, {}, m_chips));
    }
}

void ZavorizFilterSaveView::setError(const QString &error)
{
    m_name->setErrorText(error);
}

// Hides QWidget::close(): it dismisses the dialog around the view and does nothing when the view
// stands outside one.
void ZavorizFilterSaveView::close()
{
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->dismiss();
}

QFuture<void> ZavorizFilterSaveDialog::show(QWidget *context, const ZavorizFilters &filters,
                                            AbstractZavorizFilterRepository *repository)
{
    if (!repository)
        repository = ServiceRegistry::instance().find<AbstractZavorizFilterRepository>();
    auto *view = new ZavorizFilterSaveView(filters, repository);
    // A panel 600 wide: the view fills it inside the panel's padding, so nothing scrolls.
    constexpr int dialogWidth = 600;
    view->setMinimumWidth(dialogWidth - 2 * ZavorizDialog::desktopKitPadding);
    ZavorizDialogOptions options;
    options.maxWidth = dialogWidth;
    // The dialog's result is dropped, so the returned future completes alike after a save and
    // after a cancel; a caller that must tell them apart needs the view's saved() signal.
    return andThen(ZavorizDialog::show(view, context, options), [](const ZavorizDialog::Result &) {});
}

}  // namespace zavoriz

#include "moc_zavoriz_filter_save_dialog.cpp"
