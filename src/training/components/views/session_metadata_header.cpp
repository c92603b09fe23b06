/*
 * Builds the notes and metrics block of a session's page and carries out the editing of the notes.
 * rebuild() reads the session from the controller into a fresh m_content, where a NotesLabel cuts
 * the notes to its width and reports the result back into m_shownNotes. An edit runs in a fixed
 * order: editNotes() opens the dialog, "Save" copies the text out of the field, saveNotes() writes
 * it to the database, and only then does the controller get a session with the new notes. The
 * later steps run after the user or the database is done, so they reach the header through a
 * QPointer and check it first.
 */
#include "training/components/views/session_metadata_header.h"

#include "common_components/views/flow_layout.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "training/components/views/details_section.h"
#include "training/details_view/session_details_figures.h"
#include "training/details_view/training_session_details_controller.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {

namespace {

// The notes dialog's field: the kit's outlined multi-line field, at least three lines high and
// growing with its text. 420 wide where the window has room; narrower on a phone, where the
// dialog is.
class NotesField final : public QWidget {
public:
    explicit NotesField(const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        ZavorizTextFieldOptions options;
        options.text = text;
        options.multiline = true;
        options.minLines = 3;
        m_field = new ZavorizTextField(options, this);
        m_field->textEdit()->setObjectName(QStringLiteral("notesEdit"));
        layout->addWidget(m_field);
        setMinimumWidth(200);
    }
    // Asks for 420 pixels, or more when the layout wants more, while the minimum width of 200 set
    // in the constructor lets a narrow dialog squeeze the field below that.
    QSize sizeHint() const override
    {
        const QSize hint = QWidget::sizeHint();
        return {std::max(420, hint.width()), hint.height()};
    }
    QString text() const { return m_field->text(); }
    QWidget *editor() const { return m_field->editor(); }

private:
    ZavorizTextField *m_field = nullptr;
};

// The notes in at most `maxLines` lines as drawn at the label's width: long paragraphs wrap, and
// the last line shown ends in an ellipsis when anything is left out. The lines are broken here,
// again on each resize, and `onShown` hears the text as shown.
class NotesLabel final : public QLabel {
public:
    // The first cut runs here, so `onShown` can be called before the constructor has returned and
    // must not rely on the pointer to the new label.
    NotesLabel(QString notes, int maxLines, std::function<void(const QString &)> onShown, QWidget *parent)
        : QLabel(parent), m_notes(std::move(notes)), m_maxLines(maxLines), m_onShown(std::move(onShown))
    {
        // The width comes from the layout; the lines are cut to it, never the other way round.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The text set by relayout() already holds its line breaks; wrapping it again could draw
        // more than `maxLines` lines.
        setWordWrap(false);
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // Another font gives other line widths, so the old breaks no longer hold. The setFont()
        // call in rebuild(), made after the constructor's first cut, comes through here as well.
        if (event->type() == QEvent::FontChange)
            relayout();
    }

private:
    void relayout()
    {
        const QString shown = cut(contentsRect().width());
        // A new text can change the label's height and so bring another resize, which ends up here
        // again. The comparison stops that round as soon as the cut stays the same, and it lets
        // `onShown` hear changes only.
        if (shown != text()) {
            setText(shown);
            if (m_onShown)
                m_onShown(shown);
        }
    }

    QString cut(int width) const
    {
        // Without a width there is nothing to wrap to, so only the paragraphs are counted.
        if (width <= 0)
            return SessionMetadataHeader::firstLines(m_notes, m_maxLines);
        QStringList lines;
        bool more = false;
        const QStringList paragraphs = m_notes.split(QLatin1Char('\n'));
        for (const QString &paragraph : paragraphs) {
            // Reached only when a further paragraph exists. With a limit of 5, five one-line
            // paragraphs end the loop with `more` still false and get no ellipsis; a sixth sets
            // it, even an empty one such as a trailing line break leaves.
            if (lines.size() == m_maxLines) {
                more = true;
                break;
            }
            // A blank line takes up one of the lines like any other.
            if (paragraph.isEmpty()) {
                lines << QString();
                continue;
            }
            QTextLayout layout(paragraph, font());
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides how much text the line takes, so it has to be set before
                // textStart() and textLength() are used and before the next createLine(). The line
                // is created before the limit is checked because its mere existence shows that
                // text is left over.
                line.setLineWidth(width);
                if (lines.size() == m_maxLines) {
                    more = true;
                    break;
                }
                QString piece = paragraph.mid(line.textStart(), line.textLength());
                // A wrapped line keeps the blank it was broken at; without this the ellipsis would
                // stand apart from the last word.
                while (piece.endsWith(QLatin1Char(' ')))
                    piece.chop(1);
                lines << piece;
            }
            // The break above leaves only the inner loop, so the layout is closed on that path
            // too.
            layout.endLayout();
            if (more)
                break;
        }
        // With a limit of 0, `more` is set while `lines` is still empty, and last() needs an
        // element.
        if (more && !lines.isEmpty()) {
            const QFontMetrics metrics(font());
            const QString last = lines.last() + QChar(0x2026);
            // Too wide with the ellipsis: cut the line itself, which then ends in one.
            lines.last() = metrics.horizontalAdvance(last) <= width
                               ? last
                               : metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, width);
        }
        return lines.join(QLatin1Char('\n'));
    }

    QString m_notes;
    int m_maxLines;
    std::function<void(const QString &)> m_onShown;
};

// One factory for the whole process, empty until it is set. As a local static it is made on first
// use, so it can be set at any point of the start-up.
SessionMetadataHeader::LinkedPlanFactory &linkedPlanFactory()
{
    static SessionMetadataHeader::LinkedPlanFactory factory;
    return factory;
}

} // namespace

// Only the constructor reads the factory, so headers that already exist keep the panel they have,
// or none.
void SessionMetadataHeader::setLinkedPlanFactory(LinkedPlanFactory factory)
{
    linkedPlanFactory() = std::move(factory);
}

SessionMetadataHeader::SessionMetadataHeader(TrainingSessionDetailsController &controller,
                                             ZavorizDatabase &database, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_database(database)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The linked planned session loads once, for the header's whole life.
    if (const LinkedPlanFactory &factory = linkedPlanFactory())
        if (QWidget *linked = factory(controller, this))
            m_layout->addWidget(linked);
    // The page makes the header again when the session changes; the metrics follow the speed
    // unit of the athlete settings here.
    connect(&controller, &TrainingSessionDetailsController::athleteSettingsChanged, this,
            &SessionMetadataHeader::rebuild);
    // Runs after the linked panel was added: rebuild() appends m_content to the layout, so the
    // panel stays on top. It lies outside m_content and is therefore not replaced with it.
    rebuild();
}

// Follows the width of the label: rebuild() sets a first value, and each changed cut of the
// NotesLabel replaces it.
QString SessionMetadataHeader::shownNotes() const
{
    return m_shownNotes;
}

// Counts line breaks only, not wrapped lines: "a", "b" and "c" on three lines with a limit of 2
// become "a" and "b…". NotesLabel falls back on it while it has no width.
QString SessionMetadataHeader::firstLines(const QString &notes, int maxLines)
{
    const QStringList lines = notes.split(QLatin1Char('\n'));
    if (lines.size() <= maxLines)
        return notes;
    return lines.mid(0, maxLines).join(QLatin1Char('\n')) + QChar(0x2026);
}

void SessionMetadataHeader::rebuild()
{
    // The old content is deleted from the event loop, since a rebuild may be set off while one of
    // its widgets is still handling an event. Until then it must be out of the layout and hidden,
    // or both blocks would show.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const TrainingSession &session = m_controller.session();
    m_shownNotes.clear();
    if (!session.notes.isEmpty()) {
        column->addWidget(detailsSectionHeading(QStringLiteral("NOTES"), m_content));
        auto *row = new QHBoxLayout;
        // A starting value; the label's constructor already reports its own cut over it, unless
        // that cut is empty.
        m_shownNotes = firstLines(session.notes, 5);
        QPointer<SessionMetadataHeader> self(this);
        auto *notes = new NotesLabel(
            session.notes, 5,
            [self](const QString &shown) {
                if (self)
                    self->m_shownNotes = shown;
            },
            m_content);
        notes->setObjectName(QStringLiteral("sessionNotes"));
        notes->setFont(textFont(TextStyle::MediumBody));
        notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The label's size policy ignores its text width, so the stretch is what gives it the room
        // beside the button.
        row->addWidget(notes, 1);
        auto *edit = new ZavorizIconButton(
            materialIcon("edit"), [this] { editNotes(); }, 16, m_content);
        edit->setObjectName(QStringLiteral("editNotes"));
        edit->setBorderless(true);
        edit->setTooltipText(QStringLiteral("Edit Notes"));
        row->addWidget(edit, 0, Qt::AlignTop);
        column->addLayout(row);
    } else {
        // Without notes there is no block to edit; the same dialog starts the first ones.
        auto *row = new QHBoxLayout;
        auto *add = new ZavorizTextIconButton(
            materialIcon("edit_note"), QStringLiteral("Add Notes"), [this] { editNotes(); }, m_content);
        add->setObjectName(QStringLiteral("addNotes"));
        row->addWidget(add);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addWidget(detailsSeparator(m_content));
    column->addWidget(detailsSectionHeading(QStringLiteral("DETAILED METRICS"), m_content));
    // Five metrics a row where they fit, fewer in a narrow window.
    auto *metricsBox = new QWidget(m_content);
    auto *grid = new FlowLayout(metricsBox, 24, 10);
    grid->setColumns(5);
    for (const auto &metric : sessionDetailedMetrics(session, m_controller.speedUnit()))
        grid->addWidget(new CompactLabeledData(metric.label, metric.value, metric.unit, metricsBox));
    column->addWidget(metricsBox);
    m_layout->addWidget(m_content);
}

// One future covers both the dialog and the save that may follow. It finishes on "Cancel" and also
// after a failed save, so its end does not tell whether the notes were written.
QFuture<void> SessionMetadataHeader::editNotes()
{
    auto *field = new NotesField(m_controller.session().notes);
    QPointer<NotesField> fieldGuard(field);
    // Shared because QPromise cannot be copied, while both the dialog's continuation and the one
    // after the save have to hold it.
    auto saved = std::make_shared<QPromise<void>>();
    saved->start();
    QPointer<SessionMetadataHeader> self(this);
    ZavorizDialogAction cancel{QStringLiteral("Cancel"), std::nullopt, ZavorizDialogActionStyle::Cancel, {}};
    // The value true marks this action; "Cancel" carries none, and the continuation below saves
    // only on true.
    ZavorizDialogAction save{QStringLiteral("Save"), QVariant(true), ZavorizDialogActionStyle::Primary, {}};
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Edit Notes");
    options.actions = {cancel, save};
    // The text is read when "Save" closes the dialog, before the field goes with it.
    auto text = std::make_shared<QString>();
    // Set on the list's entry, as the list holds copies and a change to `save` would no longer
    // reach it. The index 1 depends on the order given above.
    options.actions[1].onPress = [fieldGuard, text](std::optional<QVariant> &) {
        if (fieldGuard)
            *text = fieldGuard->text();
        return true;
    };
    QFuture<ZavorizDialog::Result> shown = ZavorizDialog::show(field, this, options);
    // Typing goes into the notes, not to a button (a blank would press "Save").
    QTimer::singleShot(0, field, [field] { field->editor()->setFocus(Qt::PopupFocusReason); });
    thenIn(shown, this, [self, saved, text](ZavorizDialog::Result result) {
        if (!self || !result || !result->toBool()) {
            saved->finish();
            return;
        }
        // saveNotes() handles a std::exception itself, so the promise is finished after such a
        // failure as well.
        thenIn(self->saveNotes(*text), self.data(), [saved] { saved->finish(); });
    });
    return saved->future();
}

QFuture<void> SessionMetadataHeader::saveNotes(const QString &notes)
{
    // Taken before the write starts, so the error log can name the session without asking the
    // header.
    const QString sessionId = m_controller.session().id;
    QPointer<SessionMetadataHeader> self(this);
    return onFailedIn(
        thenIn(saveSessionNotes(m_database, sessionId, notes), this,
               [self, notes] {
                   if (!self)
                       return;
                   // Copies the session as it is after the write, not as it was before, so other
                   // changes made to it in the meantime are kept and only the notes differ.
                   TrainingSession updated = self->m_controller.session();
                   updated.notes = notes;
                   self->m_controller.setSession(std::move(updated));
                   showZavorizSnackbar(self, QStringLiteral("Success"),
                                       QStringLiteral("Session Notes updated."), SnackbarType::Success);
               }),
        this, [self, sessionId](const std::exception &error) {
            // The log needs no widget and is written whatever `self` holds; only the snackbar
            // depends on the header.
            getLogger(QStringLiteral("session_details"))
                .error(QStringLiteral("Notes of session %1 were not saved").arg(sessionId),
                       QString::fromUtf8(error.what()));
            if (self)
                showZavorizSnackbar(self, QStringLiteral("Error"),
                                    QStringLiteral("Failed to update ") + QStringLiteral("Notes") +
                                        QStringLiteral(": ") + QString::fromUtf8(error.what()),
                                    SnackbarType::Error);
        });
}

} // namespace zavoriz

#include "moc_session_metadata_header.cpp"
