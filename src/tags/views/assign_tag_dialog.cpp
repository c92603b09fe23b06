/*
 * Shows the dialog that assigns tags to a session or a date and runs what follows from it.
 * AssignTagDialog::show() builds a state, showDialogWithValidation() puts a controller and a view
 * around it, and a confirmed dialog starts the assignment. If that yields no tags, the dialog
 * opens again with the controller's state; otherwise the caller's callback runs and similar
 * sessions are offered. The view holds no choices itself: it passes input to the controller and
 * redraws from the controller's signals.
 */
#include "tags/views/assign_tag_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "data/search/generic_search.h"
#include "settings/settings_provider.h"
#include "tags/views/create_abstract_tag_dialog.h"
#include "tags/views/similar_sessions_dialog.h"
#include "tags/views/tag_color_container.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPromise>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// The colour is looked up inside the callback, so each run of it uses the theme current at that
// moment. `muted` is captured by value because the callback outlives this call.
QLabel *themedLabel(const QString &text, TextStyle style, QWidget *parent, bool muted = false)
{
    auto *label = new KitThemed<QLabel>(
        [muted](QLabel *l) {
            const ThemeColors &t = currentTheme();
            l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(cssColor(muted ? withOpacity(t.onSurface, 0.65) : t.onSurface)));
        },
        text, parent);
    label->setFont(textFont(style));
    return label;
}

// A kind in the list: its swatch, name (custom name, else id) and type code; a click toggles it.
class AssignTagCard final : public ZavorizCard {
public:
    // A chosen kind keeps its highlight under the pointer: the click that chose it leaves the
    // pointer there, and a hover border would hide the choice.
    AssignTagCard(const AbstractTag &kind, bool selected, std::function<void()> onTap, QWidget *parent)
        : ZavorizCard(content(kind), Options{std::nullopt, 0, 10, selected, !selected}, parent),
          m_onTap(std::move(onTap)), m_chosen(selected)
    {
        setObjectName(QStringLiteral("assignTagCard"));
        // Exposes the choice as a dynamic property, readable through QObject without knowing this
        // class.
        setProperty("chosen", selected);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base card is painted first, so the tint lies over its background. The labels are
        // child widgets, which Qt paints after their parent, and so stay on top of the tint.
        ZavorizCard::paintEvent(event);
        if (!m_chosen)
            return;
        // Chosen: tinted and framed in the primary colour.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = currentTheme().primary;
        paintRoundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 8, withOpacity(primary, 0.14), primary, 2);
    }
    // The press is the card's: passed on, it reached the dialog, which closed when a card low in
    // a long list of kinds was pressed.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Other buttons do nothing.
        if (event->button() == Qt::LeftButton) {
            // A tap toggles the kind, and the selectionChanged signal makes renderTags() discard
            // all cards, this one included. The local copy keeps the callable independent of the
            // card while it runs.
            const auto onTap = m_onTap;
            onTap();
        }
    }

private:
    // Static because it runs while the base class is being constructed, before the card's own
    // members exist.
    static QWidget *content(const AbstractTag &kind)
    {
        auto *w = new QWidget;
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new TagColorContainer(kind.color, 18, w), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(themedLabel(kind.customName.value_or(kind.id), TextStyle::MediumBody, w));
        texts->addWidget(themedLabel(kind.tagTypeCode, TextStyle::SmallBody, w, true));
        row->addLayout(texts, 1);
        return w;
    }

    std::function<void()> m_onTap;
    bool m_chosen = false;
};

// A database given in the options wins over the registered one. The result is a reference that
// callbacks keep, so the database must outlive the dialog and the work that follows it.
ZavorizDatabase &databaseOf(const AssignTagDialogOptions &options)
{
    return options.database ? *options.database : ServiceRegistry::instance().get<ZavorizDatabase>();
}

TagSessionSearch searchOf(const AssignTagDialogOptions &options)
{
    // Three sources in order of preference: the search in the options, the one registered as a
    // service, and the generic search built below.
    if (options.search)
        return options.search;
    if (TagSessionSearch *registered = ServiceRegistry::instance().find<TagSessionSearch>())
        return *registered;
    // The text search of the stored records, as the command palette runs it.
    ZavorizDatabase *database = &databaseOf(options);
    // Captures the database pointer and not `options`, whose reference may be invalid by the time
    // the search runs.
    return [database](const QString &text) { return performGenericSearch(*database, text); };
}

// The controller outlives the dialog's view (the assignment runs after the dialog closed) and is
// deleted through the event loop, never from inside one of its own callbacks.
std::shared_ptr<AssignTagController> makeAssignController(ZavorizDatabase &database, AssignTagState state)
{
    return std::shared_ptr<AssignTagController>(new AssignTagController(database, std::move(state)),
                                                [](AssignTagController *c) { c->deleteLater(); });
}

void offerSimilarSessions(ZavorizDatabase &database, QWidget *context, const TagSessionSearch &search,
                          const std::vector<TagModel> &tags, const std::optional<QString> &sessionId)
{
    // The top-level window serves as context and as parent of the second dialog, so neither
    // depends on the widget that opened the first one.
    QWidget *app = context->window();
    // Returns at once; the second dialog opens when the search has answered. `tags` is copied into
    // the callback because the caller's list may be gone by then.
    whenDone(findSimilarSessionEntries(search, tags, sessionId), app, [&database, app, tags](const ValueList &entries) {
        if (entries.empty())
            return;
        ZavorizDialogOptions options;
        options.title = QStringLiteral("Similar Sessions");
        ZavorizDialog::show(new SimilarSessionsDialog(database, entries, tags), app, options);
    });
}

// Runs one round of the dialog and calls itself for another when the assignment yields no tags.
// `done` is shared by all rounds and finished once, on cancel or after a successful assignment. It
// sits behind a shared pointer because a QPromise can be moved but not copied, while several
// callbacks need it.
void showDialogWithValidation(QWidget *context, AssignTagState state, AssignTagDialogOptions options,
                              std::shared_ptr<QPromise<void>> done)
{
    ZavorizDatabase &database = databaseOf(options);
    std::shared_ptr<AssignTagController> controller = makeAssignController(database, std::move(state));
    // The view keeps a plain reference to the controller. The callback below holds the shared
    // pointer, which keeps the controller alive while the dialog is open.
    auto *view = new AssignTagView(database, *controller);
    // 520 by 460 at the least where the window has room; a phone-sized window gets the width it has.
    view->setMinimumSize(isMobileSize(context) ? 0 : 520, 460);
    view->setMaximumSize(800, 600);
    ZavorizDialogOptions dialog;
    dialog.title = controller->title();
    dialog.maxWidth = 800;
    dialog.maxHeight = 600;
    // The QVariant of the pressed action comes back as the dialog's result: false for "Cancel",
    // true for "Assign".
    dialog.actions = {{QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Cancel, {}},
                      {QStringLiteral("Assign"), QVariant(true), ZavorizDialogActionStyle::Primary, {}}};
    whenDone(ZavorizDialog::show(view, context, dialog), context,
             [context, controller, options, done](const ZavorizDialog::Result &result) {
                 // An empty result means the dialog closed without an action and counts as a
                 // cancel. The future finishes normally in both cases, so a caller cannot tell a
                 // cancel from an assignment by it; onSave marks the latter.
                 if (!result || !result->toBool()) {
                     done->finish();
                     return;
                 }
                 // The controller is captured again so that it lives until the assignment has
                 // answered, although the dialog is closed by now.
                 whenDone(controller->performAssignment(), context,
                          [context, controller, options, done](const std::optional<std::vector<TagModel>> &tags) {
                              // No tags means the assignment was not carried out. The state goes
                              // into a new controller, so the next dialog starts with the comment
                              // and date entered before and shows the state's error message.
                              if (!tags) {
                                  showDialogWithValidation(context, controller->state(), options, done);
                                  return;
                              }
                              if (options.onSave)
                                  options.onSave(*tags);
                              // Comes after onSave, so the caller has its tags whether or not
                              // similar sessions turn up.
                              offerSimilarSessions(databaseOf(options), context, searchOf(options), *tags,
                                                   controller->state().sessionId);
                              // Does not wait for the search or for the dialog of similar
                              // sessions.
                              done->finish();
                          });
             });
}

} // namespace

QFuture<void> AssignTagDialog::show(QWidget *context, const QDateTime &date, AssignTagDialogOptions options)
{
    // Started before the future is handed out. If the callbacks holding the promise are destroyed
    // unfinished, Qt cancels the future.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    AssignTagState state;
    state.date = date;
    state.sessionId = options.sessionId;
    showDialogWithValidation(context, std::move(state), std::move(options), done);
    return done->future();
}

AssignTagView::AssignTagView(ZavorizDatabase &database, AssignTagController &controller, QWidget *parent)
    : QWidget(parent), m_database(database), m_controller(controller), m_stack(new QStackedLayout(this))
{
    // The stack holds two pages, assigning and creating a tag. The first one added is the one
    // shown at the start.
    m_assignPage = new QWidget(this);
    auto *layout = new QVBoxLayout(m_assignPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Session mode creates the two header labels, date mode the date button. The widgets of the
    // other mode stay null, which renderHeader() and renderDate() rely on.
    if (controller.isSessionMode()) {
        m_headerType = themedLabel(QString(), TextStyle::MediumTitle, m_assignPage);
        m_headerTime = themedLabel(QString(), TextStyle::SmallBody, m_assignPage, true);
        layout->addWidget(m_headerType);
        layout->addWidget(m_headerTime);
    } else {
        m_dateButton = new ZavorizOutlinedIconButton(materialIcon("calendar_today"), QString(), [this] {
            // Read at the click and not when the button is built, so the picker opens on the date
            // chosen last.
            const QDate current = m_controller.state().date.date();
            whenDone(ZavorizDatePickers::showDatePicker(this, current, QDate(1970, 1, 1), QDate(2100, 12, 31)), this,
                     [this](const std::optional<QDate> &day) {
                         if (day) // clearing the choice changes nothing
                             m_controller.setSelectedDate(*day);
                     });
        }, m_assignPage);
        layout->addWidget(m_dateButton, 0, Qt::AlignLeft);
    }
    ZavorizTextFieldOptions comment;
    comment.label = QStringLiteral("Comment");
    comment.hint = QStringLiteral("Add a comment (optional)");
    // Brings back the comment typed earlier when the dialog opens again after a failed assignment.
    comment.text = controller.state().comment.value_or(QString());
    comment.maxLines = 2;
    comment.onChanged = [this](const QString &text) { m_controller.setComment(text); };
    m_comment = new ZavorizTextField(comment, m_assignPage);
    layout->addWidget(m_comment);
    m_error = new KitThemed<QLabel>(
        [](QLabel *l) { l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().error))); }, QString(),
        m_assignPage);
    m_error->setFont(textFont(TextStyle::SmallBody));
    m_error->setWordWrap(true);
    layout->addWidget(m_error);

    auto *scroll = new QScrollArea(m_assignPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Created without a parent because setWidget() below hands it to the scroll area.
    m_cards = new QWidget;
    m_cards->setObjectName(QStringLiteral("assignTagCards"));
    // The selector names this one object, so the transparent background does not spread to the
    // cards inside it.
    m_cards->setStyleSheet(QStringLiteral("#assignTagCards { background: transparent; }"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 4, 0);
    m_cardsLayout->setSpacing(6);
    scroll->setWidget(m_cards);
    layout->addWidget(scroll, 1);

    auto *bar = new QProgressBar(m_assignPage);
    // An empty range turns the bar into a busy indicator, as there is no measurable progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    m_busy = bar;
    m_busy->hide();
    layout->addWidget(m_busy, 0, Qt::AlignHCenter);
    m_createButton =
        new ZavorizOutlinedButton(QStringLiteral("Create New Tag"), [this] { showCreateTag(true); }, m_assignPage);
    layout->addWidget(m_createButton, 0, Qt::AlignLeft);
    m_stack->addWidget(m_assignPage);

    // Only the header row is built here. The editor below it is made anew by showCreateTag() each
    // time the page opens.
    m_createPage = new QWidget(this);
    m_createLayout = new QVBoxLayout(m_createPage);
    m_createLayout->setContentsMargins(0, 0, 0, 0);
    auto *createHeader = new QHBoxLayout;
    auto *back = new ZavorizIconButton(materialIcon("arrow_back"), [this] { showCreateTag(false); }, 16, m_createPage);
    back->setBorderless(true);
    createHeader->addWidget(back);
    createHeader->addWidget(themedLabel(QStringLiteral("Create Tag"), TextStyle::MediumTitle, m_createPage));
    createHeader->addStretch(1);
    m_createLayout->addLayout(createHeader);
    m_stack->addWidget(m_createPage);

    // Both signals rebuild the whole list, as a card takes its chosen look at construction and
    // cannot change it later.
    connect(&controller, &AssignTagController::availableTagsChanged, this, &AssignTagView::renderTags);
    connect(&controller, &AssignTagController::selectionChanged, this, &AssignTagView::renderTags);
    connect(&controller, &AssignTagController::errorChanged, this, &AssignTagView::renderError);
    connect(&controller, &AssignTagController::sessionHeaderChanged, this, &AssignTagView::renderHeader);
    connect(&controller, &AssignTagController::dateChanged, this, &AssignTagView::renderDate);
    connect(&controller, &AssignTagController::loadingChanged, this, [this] {
        // The "Create New Tag" button is disabled while the bar shows.
        m_busy->setVisible(m_controller.isLoading());
        m_createButton->setEnabledFlag(!m_controller.isLoading());
    });
    // The signals report changes only, so what the state already holds, such as an error from an
    // earlier round, is drawn once here.
    renderTags();
    renderHeader();
    renderError();
    renderDate();
    // Loading starts after the connections are made, so a signal sent during these calls is not
    // missed.
    controller.loadTags();
    controller.loadSessionHeader();
}

QList<QWidget *> AssignTagView::tagCards() const
{
    QList<QWidget *> cards;
    // The stretch that renderTags() puts at the end has no widget and is passed over. The cards
    // come in the order of the available kinds.
    for (int i = 0; i < m_cardsLayout->count(); ++i)
        if (QWidget *w = m_cardsLayout->itemAt(i)->widget())
            cards << w;
    return cards;
}

void AssignTagView::showCreateTag(bool shown)
{
    // Runs for both directions, so opening the page again starts with an empty editor. The close
    // callback can come from the editor itself, hence deleteLater(): a direct delete would destroy
    // the object whose code is still running. Clearing the pointer keeps a second call from
    // touching the old editor.
    if (m_editor) {
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (shown) {
        // The first callback returns to the assign page, the second reloads the kinds so that a
        // new one appears among the cards.
        m_editor = new AddTagView(
            m_database, [this] { showCreateTag(false); }, std::nullopt, [this] { m_controller.loadTags(); }, {}, m_createPage);
        m_createLayout->addWidget(m_editor, 1);
        m_stack->setCurrentWidget(m_createPage);
    } else {
        m_stack->setCurrentWidget(m_assignPage);
    }
}

void AssignTagView::renderTags()
{
    while (m_cardsLayout->count() > 0) {
        // takeAt() passes ownership of the item to the caller, and deleting the item leaves its
        // widget alone, so each is disposed of separately. The widget goes through deleteLater()
        // because this can run inside a card's own click.
        QLayoutItem *item = m_cardsLayout->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Each callback holds its own copy of the kind, since the controller's list may be replaced
    // while the card is still shown.
    for (const AbstractTag &kind : m_controller.availableTags())
        m_cardsLayout->addWidget(
            new AssignTagCard(kind, m_controller.isSelected(kind), [this, kind] { m_controller.toggle(kind); }, m_cards));
    // Takes up the spare height so that a few cards stay at the top. The loop above removes the
    // previous stretch along with the cards.
    m_cardsLayout->addStretch(1);
}

void AssignTagView::renderHeader()
{
    if (!m_headerType)
        return;
    const auto &header = m_controller.sessionHeader();
    // Both labels stay hidden until the controller has a session header, and are hidden again if
    // it has none.
    m_headerType->setVisible(header.has_value());
    m_headerTime->setVisible(header.has_value());
    if (header) {
        m_headerType->setText(header->type);
        m_headerTime->setText(DateFormatHelper::formatDateTime(userDatePattern(), header->startTime));
    }
}

void AssignTagView::renderError()
{
    const auto &error = m_controller.state().errorMessage;
    m_error->setText(error.value_or(QString()));
    // Hidden without an error, so the empty label takes no room in the layout.
    m_error->setVisible(error.has_value());
}

void AssignTagView::renderDate()
{
    if (m_dateButton)
        m_dateButton->setText(DateFormatHelper::formatDate(userDatePattern(), m_controller.state().date));
}

QString AssignTagView::userDatePattern() const
{
    // Looked up at each use, so a changed date format shows at the next redraw. Without registered
    // settings the pattern is year, month, day.
    if (SettingsNotifier *settings = ServiceRegistry::instance().find<SettingsNotifier>())
        return settings->settings().dateFormat;
    return QStringLiteral("yyyy-MM-dd");
}

} // namespace zavoriz

#include "moc_assign_tag_dialog.cpp"
