/*
 * Shows the controller's rows as a table, or a text when there are none, and supplies the actions
 * that the table's rows offer. A state change of the controller leads to render(), which gathers
 * rows, columns, tags and callbacks into one Inputs value and gives it to a new or an already
 * shown table. Removing a session and changing tags go back through the controller, whose next
 * state change brings the result to the screen. Most of these steps finish later, so their
 * callbacks hold guarded pointers and check them before use.
 */
#include "home/widgets/data_table/views/data_table_with_query.h"

#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "home/widgets/data_table/data_table_data.h"
#include "home/widgets/data_table/views/zavoriz_data_table.h"
#include "common_components/date_format_helper.h"
#include "common_components/date_format_source.h"
#include "common_components/material_icons.h"
#include "tags/tag_color.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "sleep/data/sleep_lookups.h"
#include "sleep/views/sleep_details.h"
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/create_abstract_tag_dialog.h"
#include "training/details_view/views/training_session_details_view.h"
#include "utils/util.h"
#include "utils/future_chain.h"
#include "utils/future_outcome.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zavoriz {

DataTableWithQuery::DataTableWithQuery(DataTableWithDataQueryController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_loading = new QProgressBar(this);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage, as the length of a
    // fetch is not known.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumHeight(4);
    m_noData = new QLabel(QStringLiteral("No data available"), this);
    m_noData->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_loading);
    m_layout->addWidget(m_noData, 1);
    connect(&controller, &DataTableWithDataQueryController::stateChanged, this, &DataTableWithQuery::render);
    // The date column follows the user's date format, also when it is changed while shown.
    if (DateFormatSource *format = ServiceRegistry::instance().find<DateFormatSource>())
        connect(format, &DateFormatSource::dateFormatChanged, this, &DataTableWithQuery::render);
    // The controller may hold rows or be loading already, and no signal would tell of that, so the
    // first state is drawn here.
    render();
}

bool DataTableWithQuery::showsNoData() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // a parent is not shown yet.
    return !m_noData->isHidden();
}

QString DataTableWithQuery::noDataText() const
{
    return m_noData->text();
}

bool DataTableWithQuery::showsLoading() const
{
    return !m_loading->isHidden();
}

// Brings the view in line with the controller. Without rows the table goes and the text shows;
// with rows the text goes and the table is filled or created. It may run at any time on the UI
// thread, as it reads the whole state anew.
void DataTableWithQuery::render()
{
    m_loading->setVisible(m_controller.isLoading());
    const ValueList &rows = m_controller.rows();
    if (rows.empty()) {
        if (m_table) {
            // The deletion waits for the event loop, because the call may come from an action
            // started inside the table. The pointer is cleared at once, so table() gives null and
            // the next rows build a new table.
            m_table->deleteLater();
            m_table = nullptr;
        }
        // Without a column the query asks for nothing, so there is nothing to list yet.
        if (!m_controller.columns().isEmpty())
            m_noData->setText(QStringLiteral("No data available"));
        else if (m_controller.domain() == DomainType::Sleep)
            m_noData->setText(QStringLiteral("Add a column to show sleeps"));
        else
            m_noData->setText(QStringLiteral("Add a column to show sessions"));
        m_noData->show();
        return;
    }
    m_noData->hide();
    // During a fetch a table already shown keeps its present rows under the loading bar, so it
    // does not flicker. A first table is still built while loading if rows are there.
    if (m_table && m_controller.isLoading())
        return;
    ZavorizDataTable::Inputs inputs;
    inputs.rows = rows;
    inputs.columns = m_controller.columns();
    inputs.domain = m_controller.domain();
    inputs.tags = m_controller.tags();
    inputs.userDatePattern = registeredDateFormat();
    // The callbacks are stored in the table and copied into menu entries, and may run after the
    // controller is gone; the QPointer is then null.
    QPointer<DataTableWithDataQueryController> controller(&m_controller);
    inputs.refresh = [controller](const Value &) {
        if (controller)
            controller->refresh();
    };
    inputs.removeRow = [this, controller](const Value &row) {
        if (!controller)
            return;
        // Deleting a session cannot be undone: ask first, naming the session.
        whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Remove session"),
                                                   removeSessionQuestion(row), QStringLiteral("Remove")),
                 this, [this, controller, row](std::optional<bool> confirmed) {
                     // An empty answer counts as no. The controller is checked a second time
                     // because it may have been destroyed while the question was open.
                     if (!confirmed.value_or(false) || !controller)
                         return;
                     // Only a failure is reported here. On success the controller fetches again
                     // and the row leaves the list with the new rows.
                     whenDone(controller->removeRow(row), this, [this](const std::optional<QString> &error) {
                         if (error)
                             showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                                      QStringLiteral("Failed to remove session: ") + *error);
                     });
                 });
    };
    inputs.menuItems = [self = QPointer<DataTableWithQuery>(this)](const Value &row) {
        return self ? self->rowMenuItems(row) : readyFuture(QList<ZavorizMenuItem>{});
    };
    // The domain is copied, so opening a training session needs neither the view nor the
    // controller. A sleep needs the view, because openSleep() loads it first and reports failures
    // on it. A row without an id opens nothing.
    inputs.openRow = [domain = m_controller.domain(),
                      self = QPointer<DataTableWithQuery>(this)](const Value &row) {
        const std::optional<QString> id = getIdFromDataPoint(row.asMap());
        if (!id)
            return;
        if (domain == DomainType::Training)
            openTrainingSessionDetailsById(*id);
        else if (domain == DomainType::Sleep && self)
            self->openSleep(*id);
    };
    // A table already shown takes the new rows in place: its sort arrow stays and its rows do not
    // enter again. It enters anew only after "No data available".
    if (m_table) {
        m_table->setInputs(std::move(inputs));
        return;
    }
    m_table = new ZavorizDataTable(std::move(inputs), this);
    m_layout->addWidget(m_table, 1);
}

// Chooses between three menus. A dated row outside training gets the menu of its day; a row
// without a session id, or without a date outside training, gets the table's own entries at once;
// a training session gets those entries with the tag entries put in, after its tags were read.
QFuture<QList<ZavorizMenuItem>> DataTableWithQuery::rowMenuItems(const Value &row)
{
    // A dated row of another kind than a session (a sleep) offers what its day holds instead.
    if (m_controller.domain() != DomainType::Training && row.isMap()) {
        if (const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(row))
            return getZavorizContextMenuItemsDefault(date->date(), this);
    }
    QList<ZavorizMenuItem> items = m_table ? m_table->defaultMenuItems(row) : QList<ZavorizMenuItem>{};
    if (m_controller.domain() != DomainType::Training || !row.isMap() || !getIdFromDataPoint(row.asMap()))
        return readyFuture(items);
    // The tag entries go before "Remove session", the last of the table's entries.
    std::optional<ZavorizMenuItem> removal;
    // The label must match the one given in ZavorizDataTable::defaultMenuItems(), or the tag
    // entries would land after the removal. "Show details, Remove session" becomes "Show details,
    // Add tag, Remove tag, Remove session" for a session that has tags.
    if (!items.isEmpty() && items.last().label == QLatin1String("Remove session"))
        removal = items.takeLast();
    using Choices = DataTableWithDataQueryController::RowTagChoices;
    // settle() turns a failed read into an Outcome, so the failure is handled below instead of
    // leaving the row without a menu.
    return thenIn(settle(m_controller.loadTagChoices(row)), this,
                  [this, row, items, removal](Outcome<Choices> choices) {
                      QList<ZavorizMenuItem> all = items;
                      if (!choices.ok())
                          getLogger(QStringLiteral("DataTable"))
                              .error(QStringLiteral("Could not read the tags for the row menu"),
                                     choices.error);
                      // After a failed read both lists are empty: "Add tag" then holds just the
                      // dialog entry, and "Remove tag" is left out.
                      const Choices read = choices.ok() ? std::move(*choices.value) : Choices{};
                      all << tagMenuItems(row, read.tags, read.kinds);
                      if (removal)
                          all << *removal;
                      return all;
                  });
}

// Builds the "Add tag" submenu from the kinds and the "Remove tag" submenu from the session's own
// tags. The second is added only if there is a tag to remove. Both parent entries have an empty
// action, as they only open their submenu.
QList<ZavorizMenuItem> DataTableWithQuery::tagMenuItems(const Value &row, const std::vector<TagModel> &tags,
                                                        const std::vector<AbstractTagModel> &kinds)
{
    const QString sessionId = getIdFromDataPoint(row.asMap()).value_or(QString());
    const QDateTime date = getSuitableDateTimeFromDataPoint(row).value_or(QDateTime::currentDateTime());
    const QChar submenu = materialIcon("chevron_right");
    // Entries are run after this method has returned, so they capture the guarded view and copies
    // of the row, kind or tag id, not references to the parameters.
    QPointer<DataTableWithQuery> self(this);
    QList<ZavorizMenuItem> add;
    add << ZavorizMenuItem{materialIcon("label"), QStringLiteral("Open tag dialog..."),
                           [self, sessionId, date] {
                               if (!self)
                                   return;
                               AssignTagDialogOptions options;
                               options.sessionId = sessionId;
                               options.onSave = [self](const std::vector<TagModel> &) {
                                   if (!self)
                                       return;
                                   showZavorizSuccessSnackbar(self, QStringLiteral("Success"),
                                                              QStringLiteral("Tags assigned to session"));
                                   // The dialog is not given the controller, so the list is told
                                   // here to fetch the new tags. The entries below need no such
                                   // call, since addTag() and removeTag() fetch again themselves.
                                   self->m_controller.refresh();
                               };
                               AssignTagDialog::show(self, date, options);
                           }};
    for (const AbstractTagModel &kind : kinds) {
        ZavorizMenuItem entry{
            materialIcon("circle"), kind.displayName(), [self, row, kind] {
                if (!self)
                    return;
                // The view is the context of the answer and is tested again inside, as it may have
                // been closed while the tag was being written.
                whenDone(self->m_controller.addTag(row, kind), self.data(),
                         [self, label = kind.displayName()](const std::optional<QString> &error) {
                             if (!self)
                                 return;
                             if (error)
                                 showZavorizErrorSnackbar(self, QStringLiteral("Error"),
                                                          QStringLiteral("Failed to assign tag: ") + *error);
                             else
                                 showZavorizSuccessSnackbar(
                                     self, QStringLiteral("Success"),
                                     QStringLiteral("Tag '%1' assigned to session").arg(label));
                         });
            }};
        entry.iconColor = kind.safeParseColor();
        add << entry;
    }
    QList<ZavorizMenuItem> items;
    items << ZavorizMenuItem{materialIcon("label"), QStringLiteral("Add tag"), {}, add, submenu};
    if (!tags.empty()) {
        QList<ZavorizMenuItem> remove;
        for (const TagModel &tag : tags) {
            ZavorizMenuItem entry{materialIcon("circle"), tag.displayName(), [self, tagId = tag.id] {
                                      if (!self)
                                          return;
                                      // A removal that works gives no message, unlike an added
                                      // tag; the list fetched again shows it.
                                      whenDone(self->m_controller.removeTag(tagId), self.data(),
                                               [self](const std::optional<QString> &error) {
                                                   if (self && error)
                                                       showZavorizErrorSnackbar(
                                                           self, QStringLiteral("Error"),
                                                           QStringLiteral("Failed to remove tag: ") + *error);
                                               });
                                  }};
            entry.iconColor = readKindColor(tag.color);
            remove << entry;
        }
        items << ZavorizMenuItem{
            materialIcon("delete_outline"), QStringLiteral("Remove tag"), {}, remove, submenu};
    }
    return items;
}

// Joins what the row tells about the session. Type "Cycling" and a start give two parts and so
// "the session Cycling of 12.05.2024 09:30"; with one of them missing, the other stands alone
// after "the session "; with neither, or for a value that is not a map, it is "this training
// session".
QString DataTableWithQuery::removeSessionQuestion(const Value &row)
{
    QStringList parts;
    if (row.isMap()) {
        // A type that is empty or the text "null" is treated as missing, so that the question does
        // not name a session "null".
        if (const std::optional<Value> type =
                findValueFromMap(row.asMap(), QStringLiteral("type"), Value::Type::String))
            if (!type->toQString().isEmpty() && type->toQString() != QLatin1String("null"))
                parts << cap(type->toQString());
        if (const std::optional<QDateTime> date = getSuitableDateTimeFromDataPoint(row))
            parts << DateFormatHelper::formatDateWithoutListening(
                tableDatePattern(registeredDateFormat()) + QStringLiteral(" HH:mm"), *date);
    }
    const QString name = parts.isEmpty()
                             ? QStringLiteral("this training session")
                             : QStringLiteral("the session ") + parts.join(QStringLiteral(" of "));
    return QStringLiteral("Remove %1 with its laps, samples and tags? This cannot be undone.").arg(name);
}

// Looks the sleep up by id and opens its details when the answer arrives. A missing database and
// an id without a sleep end in the same notification.
void DataTableWithQuery::openSleep(const QString &sleepId)
{
    auto *database = ServiceRegistry::instance().find<ZavorizDatabase>();
    if (!database) {
        showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                 QStringLiteral("Could not open sleep details"));
        return;
    }
    whenDone(getSleepById(*database, sleepId), this, [this](const std::optional<Sleep> &sleep) {
        if (!sleep) {
            showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                     QStringLiteral("Could not open sleep details"));
            return;
        }
        // The title carries the sleep's date down to the millisecond, for example "Sleep
        // 2024-05-12 23:10:00.000", independent of the user's date format.
        ZavorizNavigator::to(new SleepDetails(*sleep),
                             QStringLiteral("Sleep ") +
                                 sleep->date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    });
}

} // namespace zavoriz

#include "moc_data_table_with_query.cpp"
