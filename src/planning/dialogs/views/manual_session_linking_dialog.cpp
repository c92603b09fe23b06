/*
 * Lets the user tie a planned session to a recorded one, or remove the tie it already has. The
 * constructor builds a fixed frame of title, description, body and buttons, draws it once and
 * starts the load; when both reads have answered, the body is rebuilt for the state found. A click
 * on a candidate changes only the selection and the card styles, while load results and theme
 * changes rebuild the whole body. Linking and unlinking both pass their answer through one
 * reporting step, which tells the owner, shows a message, completes the returned future and closes
 * the dialog. The selection and the typed notes are kept outside the body's widgets, so they
 * outlive a rebuild.
 */
#include "planning/dialogs/views/manual_session_linking_dialog.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/dialogs/views/clickable_card.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/state/planning_state.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace zavoriz {
namespace {

// Sets the size in pixels and touches the style sheet only when a colour is given; without one the
// label keeps the colour it inherits. The colour is written with its alpha, so faded text colours
// work too.
QLabel *linkingLabel(const QString &text, QWidget *parent, int size, int weight = 400, std::optional<QColor> color = {})
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    if (color)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color->name(QColor::HexArgb)));
    return label;
}

// The radius is half of the fixed 8 pixel side, which turns the square label into a circle.
QLabel *activityDot(const QColor &color, QWidget *parent)
{
    auto *dot = new QLabel(parent);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    return dot;
}

// The rule is bound to the card's object name, so the border and fill stay on the card and do not
// spread to the labels inside it. The object name must therefore be set before this is called.
void styleCard(QWidget *card, bool selected)
{
    const ThemeColors &theme = currentTheme();
    card->setProperty("selected", selected);
    card->setStyleSheet(selected ? QStringLiteral("#%1 { border: 2px solid %2; border-radius: 8px; background: %3; }")
                                       .arg(card->objectName(), theme.primary.name(QColor::HexArgb),
                                            withOpacity(theme.primary, 0.1).name(QColor::HexArgb))
                                 : QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                                       .arg(card->objectName(), theme.outlineVariant.name(QColor::HexArgb)));
}

// The cast cuts off fractions of a second instead of rounding: 59.9 s counts as 59.
qint64 wholeSeconds(const TrainingSession &s)
{
    return qint64(std::chrono::duration_cast<std::chrono::seconds>(s.duration).count());
}

}  // namespace

// Title and description start empty because render() fills them. Drawing before load() gives the
// user something to look at until the answers arrive.
ManualSessionLinkingDialog::ManualSessionLinkingDialog(PlannedTrainingSession plannedSession, PlanningState &planning,
                                                       Options options, QWidget *parent)
    : QWidget(parent), m_planned(std::move(plannedSession)), m_planning(planning), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ManualSessionLinkingDialog"));
    setFixedWidth(500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = linkingLabel(QString(), this, 16, 600);
    m_title->setFont(textFont(TextStyle::MediumTitle, 16, 600));
    layout->addWidget(m_title);
    m_description = linkingLabel(QString(), this, 13, 400);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 8, 0, 0);
    m_bodyLayout->setSpacing(8);
    layout->addWidget(m_body, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel = new ZavorizTextButton(QStringLiteral("Cancel"), [this] { close(); }, this);
    m_link = new ZavorizButton(QStringLiteral("Link Sessions"), [this] { linkSessions(); }, this);
    actions->addWidget(m_cancel);
    actions->addWidget(m_link);
    layout->addLayout(actions);
    render();
    load();
}

// A linear search through the planner's templates. An id that matches none, such as that of a
// deleted template, gives "Unknown" rather than an empty title.
QString ManualSessionLinkingDialog::templateTitle(const PlanningState &planning, const QString &templateId)
{
    for (const TrainingSessionTemplate &t : planning.templates()) {
        if (t.id == templateId)
            return t.title;
    }
    return QStringLiteral("Unknown");
}

// Follows the loaded link, so the wording for linking is also what shows until the load has found
// one.
QString ManualSessionLinkingDialog::title() const
{
    return m_existing ? QStringLiteral("Manage Session Links") : QStringLiteral("Link Training Session");
}

QString ManualSessionLinkingDialog::description() const
{
    const QString name = templateTitle(m_planning, m_planned.templateId);
    const QString date = DateFormatHelper::formatDateWithoutListening(m_options.datePattern, m_planned.scheduledDate);
    if (m_existing)
        return QStringLiteral("Manage links for \"%1\" from %2").arg(name, date);
    return QStringLiteral("Link \"%1\" to a completed training session from %2").arg(name, date);
}

// Shown on the user's clock: the start is converted to local time first, whatever zone it is
// stored in.
QString ManualSessionLinkingDialog::timeText(const QDateTime &start)
{
    return start.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// Leftover seconds are dropped and the hours left out when zero: 5400 gives "1h 30m", 3600 gives
// "1h 0m", 2700 gives "45m" and 59 gives "0m".
QString ManualSessionLinkingDialog::durationText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours == 0)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

// Empty text means there is nothing to show, and the caller then adds no label. The negated test
// also catches NaN, which a plain "metres <= 0" would let through. 5250 becomes "5.25 km".
QString ManualSessionLinkingDialog::distanceText(double metres)
{
    if (!(metres > 0))
        return {};
    return QString::number(metres / 1000.0, 'f', 2) + QStringLiteral(" km");
}

// Zero or less counts as no reading and gives empty text, so the card leaves the label out.
QString ManualSessionLinkingDialog::heartRateText(qint64 averageHeartRate)
{
    if (averageHeartRate <= 0)
        return {};
    return QStringLiteral("%1 bpm avg").arg(averageHeartRate);
}

// Compares the whole type name without regard to case: "Run" becomes "run" and takes the first
// row, but "trail running" equals no entry and gets the neutral grey.
QColor ManualSessionLinkingDialog::activityColor(const QString &type, bool dark)
{
    struct Entry {
        std::initializer_list<const char *> types;
        QRgb dark;
        QRgb light;
    };
    // The values carry their alpha in the top byte, which is why they are read with fromRgba.
    static const Entry table[] = {
        {{"running", "run"}, 0xFFEF5350, 0xFFE53935},
        {{"cycling", "bike", "biking"}, 0xFF42A5F5, 0xFF1E88E5},
        {{"swimming", "swim"}, 0xFF26C6DA, 0xFF00ACC1},
        {{"strength", "strength training", "weight training"}, 0xFFFFA726, 0xFFFB8C00},
        {{"walking", "walk"}, 0xFF66BB6A, 0xFF43A047},
    };
    const QString lower = type.toLower();
    for (const Entry &e : table) {
        for (const char *name : e.types) {
            if (lower == QLatin1String(name))
                return QColor::fromRgba(dark ? e.dark : e.light);
        }
    }
    return QColor::fromRgba(dark ? 0xFFBDBDBD : 0xFF757575);
}

// Ends in a render() with m_loading cleared on each path, since the body shows the spinner for as
// long as that flag is set.
void ManualSessionLinkingDialog::load()
{
    SessionLinkingService *linking = m_planning.linkingService();
    if (!linking) {
        m_loading = false;
        render();
        // Queued because this runs inside the constructor: a direct emit would come before the
        // creator could connect to the signal.
        QMetaObject::invokeMethod(this, &ManualSessionLinkingDialog::loaded, Qt::QueuedConnection);
        return;
    }
    // Both reads start at once; a failure reads as no link and no candidates.
    QFuture<std::optional<ExistingLinkDetails>> existing = recoverFailure(
        linking->getExistingLinkDetails(m_planned.id), [] { return std::optional<ExistingLinkDetails>{}; });
    QFuture<std::vector<TrainingSession>> matches =
        recoverFailure(linking->getPossibleMatchesForPlannedSession(m_planned),
                       [] { return std::vector<TrainingSession>{}; });
    // The waits are nested so that the body is drawn once with both answers at hand. Drawing after
    // the first would show an empty candidate list for a moment, or the picking view for a session
    // that is already linked.
    whenDone(existing, this, [this, matches](const std::optional<ExistingLinkDetails> &link) {
        whenDone(matches, this, [this, link](const std::vector<TrainingSession> &candidates) {
            m_existing = link;
            m_available = candidates;
            m_loading = false;
            render();
            emit loaded();
        });
    });
}

// Colours are written into style sheet strings when the widgets are made, so a new theme needs new
// widgets. The picked candidate and the notes survive, as they live in m_selected and m_notes.
void ManualSessionLinkingDialog::refreshKitStyle()
{
    render();   // the body's colours are the theme's when it is made
}

// Throws the body away and builds it again for one of three states: loading, already linked, or
// free to link. Must not be called from a handler of a widget in the body, because that widget
// would be deleted while its own handler is still running.
void ManualSessionLinkingDialog::render()
{
    m_title->setText(title());
    m_description->setText(description());
    m_description->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(currentTheme().onSurface, 0.7).name(QColor::HexArgb)));
    // The linked view holds the link card above the candidates and needs more room; loading counts
    // as not linked and takes the smaller height.
    setFixedHeight(m_existing ? 600 : 400);
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        // Deletes the widget at once together with its children. For a stretch widget() is null,
        // and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    // These pointed into the body just deleted. They are cleared before the new body is built,
    // since not every state fills them again: the loading view, for one, has no cards, notes field
    // or unlink button.
    m_notesField = nullptr;
    m_unlink = nullptr;
    m_cards.clear();
    if (m_loading) {
        m_bodyLayout->addStretch();
        QLabel *spinner = linkingLabel(QString(materialIcon("autorenew")), m_body, 32, 400, currentTheme().primary);
        spinner->setFont(iconFont(32));
        spinner->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(spinner);
        QLabel *text = linkingLabel(QStringLiteral("Loading..."), m_body, 13);
        text->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(text);
        m_bodyLayout->addStretch();
    } else if (m_existing) {
        m_bodyLayout->addWidget(linkingLabel(QStringLiteral("Current Links"), m_body, 14, 600));
        m_bodyLayout->addWidget(linkCard(m_body));
        auto *divider = new QFrame(m_body);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().outlineVariant.name(QColor::HexArgb)));
        m_bodyLayout->addWidget(divider);
        m_bodyLayout->addWidget(linkingLabel(QStringLiteral("Link to Additional Session"), m_body, 14, 600));
        QLabel *note = linkingLabel(QStringLiteral("Note: This planned session is already linked. You can unlink above or "
                                                   "link to an additional session."),
                                    m_body, 12, 400, withOpacity(currentTheme().onSurface, 0.6));
        note->setWordWrap(true);
        m_bodyLayout->addWidget(note);
        // One link per planned session: the candidates are shown, but cannot be picked here.
        m_bodyLayout->addWidget(m_available.empty() ? emptyMessage(m_body) : candidateList(m_body, false), 1);
    } else {
        m_bodyLayout->addWidget(m_available.empty() ? emptyMessage(m_body) : candidateList(m_body, true), 1);
    }
    // Needed in each state, because the link button sits outside the body and would otherwise keep
    // the visibility of the previous one.
    applySelection();
}

// Restyles the existing cards instead of rebuilding them, so it can run from a card's own click
// and leaves the scroll position and the notes field alone.
void ManualSessionLinkingDialog::applySelection()
{
    for (const auto &[id, card] : m_cards)
        styleCard(card, m_selected && m_selected->id == id);
    // The linking service keeps one link per planned session, so a linked one offers no link action.
    m_link->setVisible(!m_loading && !m_existing && m_selected.has_value() && !m_busy);
}

// Serves both the candidates and the existing link. With linked set it reads m_existing, which
// must then hold a value; linkCard() is the one caller that passes it.
QWidget *ManualSessionLinkingDialog::sessionCard(const TrainingSession &session, bool selectable, QWidget *parent, bool linked)
{
    const bool dark = currentTheme().dark;
    const QColor color = activityColor(session.type, dark);
    // An empty function makes a card that ignores clicks and keeps the ordinary cursor. The lambda
    // holds a copy of the id, not a reference to the session it was given.
    auto *card = new ClickableCard(selectable ? std::function<void()>([this, id = session.id] { toggleCandidate(id); })
                                            : std::function<void()>(),
                                 parent);
    card->setObjectName(QStringLiteral("linkCandidate_") + session.id);
    styleCard(card, selectable && m_selected && m_selected->id == session.id);
    // Cards that cannot be picked stay out of m_cards, so applySelection() never marks them as
    // selected.
    if (selectable)
        m_cards.emplace_back(session.id, card);
    const ThemeColors &theme = currentTheme();
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(activityDot(color, card));
    first->addWidget(linkingLabel(timeText(session.startTime), card, 13, 600));
    if (linked) {
        const bool automatic = m_existing->sessionLink.linkType == SessionLinkType::Automatic;
        const QColor badge = automatic ? theme.primary : theme.secondary;
        QLabel *label = linkingLabel(automatic ? QStringLiteral("Auto") : QStringLiteral("Manual"), card, 10, 600, badge);
        label->setObjectName(QStringLiteral("linkTypeBadge"));
        // Replaces the plain colour rule that linkingLabel() has just set; a widget has one style
        // sheet, so the text colour is repeated here.
        label->setStyleSheet(QStringLiteral("#linkTypeBadge { color: %1; background: %2; border-radius: 4px; padding: 1px 6px; }")
                                 .arg(badge.name(QColor::HexArgb), withOpacity(badge, 0.15).name(QColor::HexArgb)));
        first->addWidget(label);
    }
    first->addStretch();
    first->addWidget(linkingLabel(durationText(wholeSeconds(session)), card, 12));
    column->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    second->addWidget(linkingLabel(session.type.toUpper(), card, 11, 500, color));
    const QColor muted = withOpacity(theme.onSurface, 0.7);
    // A missing distance is passed as 0, for which distanceText() gives empty text, so missing and
    // zero both leave the label out. The heart rate below works the same way.
    if (const QString distance = distanceText(session.totalDistance.value_or(0)); !distance.isEmpty())
        second->addWidget(linkingLabel(distance, card, 11, 400, muted));
    if (const QString hr = heartRateText(session.hrAverage.value_or(0)); !hr.isEmpty())
        second->addWidget(linkingLabel(hr, card, 11, 400, muted));
    second->addStretch();
    column->addLayout(second);
    return card;
}

// Extends the card of the linked session with its notes and the unlink button. Requires m_existing
// to be set.
QWidget *ManualSessionLinkingDialog::linkCard(QWidget *parent)
{
    QWidget *card = sessionCard(m_existing->trainingSession, false, parent, true);
    // The cast relies on sessionCard() giving its card a QVBoxLayout as top layout; a change there
    // must be matched here.
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    const std::optional<QString> &notes = m_existing->sessionLink.notes;
    if (notes && !notes->isEmpty()) {
        // The notes are user text placed inside markup, so they are escaped: "pace < 5" shows as
        // typed instead of being read as the start of a tag.
        QLabel *label = linkingLabel(QStringLiteral("Notes: <i>%1</i>").arg(notes->toHtmlEscaped()), card, 12);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    // A child of the card, so the next render() deletes it; that is why render() also resets
    // m_unlink.
    m_unlink = new KitButton(KitButton::Kind::OutlinedIcon, QStringLiteral("Unlink"), [this] { unlinkSession(); }, card);
    m_unlink->setGlyph(materialIcon("link_off"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_unlink);
    row->addStretch();
    column->addLayout(row);
    return card;
}

// With selectable false the result is a heading and plain cards, and the notes field is not made,
// so m_notesField stays null.
QWidget *ManualSessionLinkingDialog::candidateList(QWidget *parent, bool selectable)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(linkingLabel(QStringLiteral("Available Sessions (%1)").arg(m_available.size()), box, 14, 600));
    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 4, 0);
    listLayout->setSpacing(6);
    for (const TrainingSession &s : m_available)
        listLayout->addWidget(sessionCard(s, selectable, list));
    // Takes up the spare height, so a few cards stay at the top instead of being spread over the
    // area.
    listLayout->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    if (!selectable)
        return box;
    layout->addWidget(linkingLabel(QStringLiteral("Notes (optional)"), box, 12, 500));
    m_notesField = new QPlainTextEdit(box);
    m_notesField->setObjectName(QStringLiteral("linkNotes"));
    m_notesField->setPlaceholderText(QStringLiteral("Add notes about this link..."));
    // Three lines of the field's font plus 12 pixels: a line spacing of 16 gives 60.
    m_notesField->setFixedHeight(QFontMetrics(m_notesField->font()).lineSpacing() * 3 + 12);
    if (m_notes)
        m_notesField->setPlainText(*m_notes);
    // Connected after the saved text is put back, so the refill does not trigger it. Each edit is
    // copied to m_notes at once, since the field is lost at the next render(); an emptied field is
    // stored as no notes, not as an empty string.
    connect(m_notesField, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notesField->toPlainText();
        m_notes = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    layout->addWidget(m_notesField);
    return box;
}

// Stands in for the candidate list both when the session is linked and when it is not. The
// stretches above and below centre the message in the body.
QWidget *ManualSessionLinkingDialog::emptyMessage(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("noAvailableSessions"));
    auto *layout = new QVBoxLayout(box);
    layout->addStretch();
    const QColor muted = withOpacity(currentTheme().onSurface, 0.55);
    QLabel *icon = linkingLabel(QString(materialIcon("event_busy")), box, 48, 400, muted);
    icon->setFont(iconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel *heading = linkingLabel(QStringLiteral("No Available Sessions"), box, 15, 600);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    QLabel *text = linkingLabel(QStringLiteral("No unlinked training sessions found on %1.")
                                    .arg(DateFormatHelper::formatDateWithoutListening(m_options.datePattern, m_planned.scheduledDate)),
                                box, 12, 400, withOpacity(currentTheme().onSurface, 0.7));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    return box;
}

// A click on the picked card clears the choice and a click on another replaces it, so at most one
// is picked. With A picked, clicking B selects B, and clicking B again selects nothing. An id that
// is not among the candidates leaves the choice as it was.
void ManualSessionLinkingDialog::toggleCandidate(const QString &trainingSessionId)
{
    if (m_selected && m_selected->id == trainingSessionId) {
        m_selected.reset();
    } else {
        for (const TrainingSession &s : m_available) {
            // Keeps a copy of the session, so the choice does not depend on where m_available
            // stores its elements.
            if (s.id == trainingSessionId)
                m_selected = s;
        }
    }
    applySelection();
}

// Answers false at once, without a request or a message, when nothing is picked, a link exists or
// an attempt is still running. Otherwise the future completes from report(), with true only if the
// link was made.
QFuture<bool> ManualSessionLinkingDialog::linkSessions()
{
    if (!m_selected || m_existing || m_busy)
        return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Set before the request goes out, so a second click during the wait ends at the guard above
    // instead of sending another request.
    m_busy = true;
    report(m_planning.createManualLink(m_planned.id, m_selected->id, m_notes), QStringLiteral("Sessions linked successfully"),
           QStringLiteral("Failed to link sessions"), QStringLiteral("An error occurred while linking sessions"), promise);
    return promise->future();
}

// Shares m_busy with linkSessions(), so only one of the two can be under way. The selection plays
// no part: the link to remove is the one that was loaded.
QFuture<bool> ManualSessionLinkingDialog::unlinkSession()
{
    if (!m_existing || m_busy)
        return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    m_busy = true;
    report(m_planning.removeSessionLink(m_existing->sessionLink.id), QStringLiteral("Session unlinked successfully"),
           QStringLiteral("Failed to unlink session"), QStringLiteral("An error occurred while unlinking session"), promise);
    return promise->future();
}

// The common end of linking and unlinking. A refusal (an answer of false) and a failed future are
// kept apart because each has its own message, yet both complete the promise with false.
void ManualSessionLinkingDialog::report(QFuture<bool> answer, const QString &success, const QString &failure,
                                        const QString &thrown, const std::shared_ptr<QPromise<bool>> &promise)
{
    enum Outcome { Refused, Done, Thrown };
    // Folds the failure into an ordinary value, so a single callback handles all three outcomes
    // and the promise is finished after a failure too.
    QFuture<int> outcome =
        recoverFailure(andThen(answer, [](bool done) { return done ? int(Done) : int(Refused); }),
                       [] { return int(Thrown); });
    whenDone(outcome, this, [this, success, failure, thrown, promise](int result) {
        QPointer<QWidget> owner = window();
        // The owner is told only of a change that took place; after a refusal or a failure its
        // data is still current.
        if (result == Done && m_options.onChanged)
            m_options.onChanged();
        if (owner) {
            if (result == Done)
                showZavorizSnackbar(owner, QStringLiteral("Success"), success, SnackbarType::Success);
            else
                showZavorizSnackbar(owner, QStringLiteral("Error"), result == Thrown ? thrown : failure, SnackbarType::Error);
        }
        m_busy = false;
        // The result must be added before finish(), as a finished future takes no more results.
        // Both come before close(), so a waiting caller has its answer by the time the dialog is
        // dismissed.
        promise->addResult(result == Done);
        promise->finish();
        close();   // never left open after an attempt
    });
}

// The one way out for the Cancel button and for a finished attempt. The signal goes out before the
// dismissal, while this widget is still in place; if no ZavorizDialog contains it, the signal is
// all that happens and the host has to react to it.
void ManualSessionLinkingDialog::close()
{
    emit finished();
    if (ZavorizDialog *dialog = ZavorizDialog::containing(this))
        dialog->dismiss();
}

// The dialog's own result is dropped: the future tells only that it is done, and a change to the
// links is reported through the options' onChanged.
QFuture<void> ManualSessionLinkingDialog::open(QWidget *context, PlanningState &planning,
                                               const PlannedTrainingSession &plannedSession, Options options)
{
    ZavorizDialogOptions dialog;
    // Leaves 60 pixels beside the content, whose width is fixed at 500.
    dialog.maxWidth = 560;
    auto *content = new ManualSessionLinkingDialog(plannedSession, planning, std::move(options));
    return andThen(ZavorizDialog::show(content, context, std::move(dialog)), [](ZavorizDialog::Result) {});
}

}  // namespace zavoriz

#include "moc_manual_session_linking_dialog.cpp"
