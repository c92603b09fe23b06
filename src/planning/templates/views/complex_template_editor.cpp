/*
 * Builds the editor screen for one workout template: a header bar, a properties column, a
 * scrolling column with the graph and the phase editors, and a chat column that slides in beside
 * them. The controller holds the title, type, phases and flags; widgets hand their edits to it,
 * and its signals redraw the parts that show them. Phases are matched to their editors by key, and
 * an edited phase comes back under a new key, so m_editorsByKey, m_shownPhaseKeys and the phaseKey
 * property of the grips have to change together. Redraws of the phase list wait for the event
 * loop, which lets updatePhaseFrom carry the key over first. Tags added or removed here go to the
 * database at once, and the chips are then loaded from it again.
 */
#include "planning/templates/views/complex_template_editor.h"

#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_themed.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_clickable_path.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "planning/templates/template_tag_helpers.h"
#include "planning/templates/views/phase_editor_widget.h"
#include "planning/templates/views/template_editor_chat_panel.h"
#include "planning/templates/views/training_template_graph_widget.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/settings_provider.h"
#include "tags/abstract_tag.h"
#include "tags/tag_color.h"
#include "tags/views/tag_input_field.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zavoriz {
namespace {

// Links the two ends of a phase drag: eventFilter writes the phase's index under this type as
// decimal text, and PhaseDropArea reads it back. The third phase travels as "2".
constexpr const char *kPhaseMime = "application/x-zavoriz-phase";

Logger templateEditorLogger()
{
    return getLogger(QStringLiteral("TemplateEditor"));
}

// The label comes back without a parent, so the caller has to put it in a layout. Word wrap is on;
// a caller that wants one line turns it off again, as the empty phase list does.
QLabel *editorText(const QString &text, TextStyle style, double opacity = 1.0)
{
    QLabel *label = onSurfaceLabel(text, opacity);
    label->setWordWrap(true);
    label->setFont(textFont(style));
    return label;
}

// The editor's dividers and its frame's border: a faint line of the theme's text colour (again at
// each theme switch, see refreshKitStyle).
QString lineColor()
{
    // HexArgb keeps the alpha in the colour's name. The default form writes only red, green and
    // blue, and the line would come out solid.
    return withOpacity(currentTheme().onSurface, 0.12).name(QColor::HexArgb);
}

// refreshKitStyle finds these lines by their object name to recolour them, so the name has to stay
// the same in both places.
QWidget *editorLine()
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("editorLine"));
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(lineColor()));
    return line;
}

QWidget *verticalDivider()
{
    QWidget *line = editorLine();
    line->setFixedWidth(1);
    return line;
}

QString frameStyle()
{
    // The id selector keeps the border on the frame itself. A bare declaration would reach the
    // widgets inside it as well.
    return QStringLiteral("#templateEditorFrame { border: 1px solid %1; border-radius: 8px; }").arg(lineColor());
}

// The phase list: phases are dragged onto it by their grips and dropped between others.
class PhaseDropArea final : public QWidget {
public:
    // Both callbacks are set by renderPhases after construction. `items` returns the phase editors
    // in their shown order, and they must be direct children of this widget, because dropEvent
    // compares their geometry with a position in this widget's coordinates.
    std::function<void(int from, int to)> dropped;
    std::function<std::vector<QWidget *>()> items;

    PhaseDropArea() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kPhaseMime)))
            event->acceptProposedAction();
    }
    // Move events arrive only once dragEnterEvent has accepted the drag, so the format needs no
    // second check here.
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        // A payload that is not a number, or a callback that is not set, ends the drop with
        // nothing moved.
        bool ok = false;
        const int from = QString::fromLatin1(event->mimeData()->data(QString::fromLatin1(kPhaseMime))).toInt(&ok);
        if (!ok || !dropped || !items)
            return;
        // The index the phase lands before: the first phase whose middle lies below the drop.
        int to = 0;
        // Counts the phases whose middle lies above the drop point. With middles at 50, 150 and
        // 250 a drop at 160 gives 2, and one below them all gives 3, the end of the list. The
        // dragged phase is still in the list and is counted too, so `to` is a position in the
        // order before the move.
        for (QWidget *item : items()) {
            if (item->geometry().center().y() < event->position().y())
                ++to;
        }
        event->acceptProposedAction();
        dropped(from, to);
    }
};

}  // namespace

// The two names made of several words are spelled out, because the general path only raises the
// first letter: "run" becomes "Run". That path reads name[0], so workoutTypeName must not return
// an empty string.
QString workoutTypeDisplayName(WorkoutType type)
{
    if (type == WorkoutType::XTrain)
        return QStringLiteral("Cross Training");
    if (type == WorkoutType::XcSki)
        return QStringLiteral("Cross Country Skiing");
    QString name = workoutTypeName(type);
    name[0] = name[0].toUpper();
    return name;
}

// Builds the widgets before connecting the controller, since the handlers use fields that
// buildFrame creates. The database, the settings, the athlete settings and the back callback may
// all be absent; the code that uses them checks first.
ComplexTemplateEditor::ComplexTemplateEditor(std::optional<TrainingSessionTemplate> t, std::function<void()> back,
                                             TemplateEditorServices services, QWidget *parent)
    : QWidget(parent), m_controller(new TemplateEditorController(std::move(t), services.host, this)),
      m_back(std::move(back)), m_services(services)
{
    // Without a database the controller gets no tag saver. The saver calls back into this view,
    // but the work it starts in saveTags holds only the database pointer and copies of its
    // arguments.
    if (m_services.database)
        m_controller->setTagSaver([this](const QString &id, const QStringList &ids) { return saveTags(id, ids); });
    buildFrame();
    connect(m_controller, &TemplateEditorController::phasesChanged, this, &ComplexTemplateEditor::schedulePhaseRender);
    // Text typed in the field already equals the controller's title, so the comparison leaves the
    // field alone then and writes only changes that come from elsewhere. The header follows
    // because the save button takes its handler from canSave() at the moment it is built.
    connect(m_controller, &TemplateEditorController::titleChanged, this, [this] {
        if (m_titleField->text() != m_controller->title())
            m_titleField->setText(m_controller->title());
        renderHeaderActions();
        renderExportPath();
    });
    connect(m_controller, &TemplateEditorController::descriptionChanged, this, [this] {
        if (m_descriptionField->text() != m_controller->description())
            m_descriptionField->setText(m_controller->description());
    });
    connect(m_controller, &TemplateEditorController::titleErrorChanged, this,
            [this] { m_titleField->setErrorText(m_controller->titleError().value_or(QString())); });
    connect(m_controller, &TemplateEditorController::savingChanged, this, &ComplexTemplateEditor::renderHeaderActions);
    // The drop-down carries the enum as an int, the same form buildPropertiesPanel gives its
    // items, so the value can be matched.
    connect(m_controller, &TemplateEditorController::workoutTypeChanged, this, [this] {
        if (auto *select = m_typeSlot->findChild<ZavorizDropdownButton *>())
            select->setValue(int(m_controller->workoutType()));
    });
    connect(m_controller, &TemplateEditorController::tagIdsChanged, this, &ComplexTemplateEditor::renderTags);
    // The first renderExportPath may run before the app directory is known and then shows a
    // loading text; this call replaces it once the directory has arrived.
    if (m_services.settings)
        whenDone(m_services.settings->pendingAppDirectory(), this, [this] { renderExportPath(); });
    loadTags();
}

ComplexTemplateEditor::~ComplexTemplateEditor() = default;

std::optional<AthleteSettings> ComplexTemplateEditor::athlete() const
{
    if (!m_services.athleteSettings)
        return std::nullopt;
    return m_services.athleteSettings->settings();
}

// Sets up the fixed skeleton; the header actions, tags, export path and phases are filled in by
// their render methods. The order matters: applyLayout and renderPhases at the end use the
// columns, both dividers, the scroll area and the phase layout made above them.
void ComplexTemplateEditor::buildFrame()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("templateEditorFrame"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(frameStyle());
    outer->addWidget(frame);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    buildHeader(column);

    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);

    m_leftColumn = new QWidget;
    m_leftLayout = new QVBoxLayout(m_leftColumn);
    m_leftLayout->setContentsMargins(16, 16, 16, 16);
    // The properties panel starts in the left column, but applyLayout moves the same widget into
    // the scroll column while the chat is open, so its fields keep their content.
    buildPropertiesPanel();
    m_leftLayout->addWidget(m_properties);
    m_leftLayout->addStretch(1);
    m_leftDivider = verticalDivider();

    auto *scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("phaseScroll"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    auto *scrollContent = new QWidget;
    m_scrollLayout = new QVBoxLayout(scrollContent);
    m_scrollLayout->setContentsMargins(16, 16, 16, 16);
    m_scrollLayout->setSpacing(16);
    // m_phaseArea stays for the life of the editor while its content is rebuilt. The graph goes
    // beside it in m_scrollLayout, not inside it, so clearing the phase layout leaves the graph
    // alone.
    m_phaseArea = new QWidget;
    m_phaseLayout = new QVBoxLayout(m_phaseArea);
    m_phaseLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollLayout->addWidget(m_phaseArea);
    m_scrollLayout->addStretch(1);
    scrollArea->setWidget(scrollContent);
    m_scroll = scrollArea;

    m_chatDivider = verticalDivider();
    m_chatColumn = new QWidget;
    auto *chatLayout = new QVBoxLayout(m_chatColumn);
    chatLayout->setContentsMargins(16, 16, 16, 16);
    // The widget owns the effect. applyLayout fetches it through graphicsEffect() to fade the chat
    // in step with its width.
    m_chatColumn->setGraphicsEffect(new QGraphicsOpacityEffect(m_chatColumn));

    m_body->addWidget(m_leftColumn);
    m_body->addWidget(m_leftDivider);
    m_body->addWidget(m_scroll);
    m_body->addWidget(m_chatDivider);
    m_body->addWidget(m_chatColumn);

    // One animation serves both directions: openChat runs it from 0 to 1 and closeChat runs it
    // back, with applyLayout called for the values between.
    m_chatAnimation = new QVariantAnimation(this);
    m_chatAnimation->setDuration(300);
    m_chatAnimation->setStartValue(0.0);
    m_chatAnimation->setEndValue(1.0);
    connect(m_chatAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyLayout(v.toDouble()); });
    // The chat counts as open until the closing run has ended, so that the frames in between still
    // use the open layout. The flag has to be cleared before applyLayout(0), which reads it to
    // choose the layout, and before the header is rebuilt with the chat button.
    connect(m_chatAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_chatAnimation->direction() == QAbstractAnimation::Backward) {
            m_controller->setChatOpen(false);
            applyLayout(0);
            renderHeaderActions();
        }
    });
    applyLayout(0);
    renderPhases();
}

void ComplexTemplateEditor::buildHeader(QVBoxLayout *frame)
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    auto *back = new ZavorizIconButton(materialIcon("arrow_back"), [this] {
        // Queued because m_back may remove this editor, and the button that was clicked is still
        // inside its own handler here.
        if (m_back)
            QMetaObject::invokeMethod(this, [this] { m_back(); }, Qt::QueuedConnection);
    }, 16);
    back->setTooltipText(QStringLiteral("Back to Planning"));
    back->setObjectName(QStringLiteral("backButton"));
    row->addWidget(back);
    QLabel *title = editorText(m_controller->isEditMode() ? QStringLiteral("Edit Template") : QStringLiteral("Create Template"),
                               TextStyle::MediumTitle);
    title->setObjectName(QStringLiteral("editorTitle"));
    row->addWidget(title);
    row->addStretch(1);
    m_headerActions = new QHBoxLayout;
    m_headerActions->setSpacing(8);
    row->addLayout(m_headerActions);
    frame->addWidget(bar);
    QWidget *line = editorLine();
    line->setFixedHeight(1);
    frame->addWidget(line);
    renderHeaderActions();
}

// Rebuilds the buttons from the controller's state: chat or close, then a spinner while saving or
// else the save button. It can run from the click of a button it replaces, as when openChat is
// called by the chat button, which is why the old ones are cleared with a delay.
void ComplexTemplateEditor::renderHeaderActions()
{
    clearLayoutLater(m_headerActions);
    // Stays null while a save is running, since the spinner then takes the button's place and the
    // method returns early.
    m_saveButton = nullptr;
    if (!m_controller->isChatOpen()) {
        auto *chat = new ZavorizOutlinedIconButton(materialIcon("chat"), QStringLiteral("Chat"), [this] { openChat(); });
        const QColor rose = isDarkTheme() ? QColor(0xFE, 0xCA, 0xCA) : QColor(0xC2, 0x18, 0x5B);
        chat->setCustomIconColor(rose);
        chat->setObjectName(QStringLiteral("chatButton"));
        m_headerActions->addWidget(chat);
    } else {
        auto *close = new ZavorizIconButton(materialIcon("close"), [this] { closeChat(); }, 16);
        close->setObjectName(QStringLiteral("closeChatButton"));
        m_headerActions->addWidget(close);
    }
    if (m_controller->isSaving()) {
        auto *busy = new ZavorizIconSvgBouncySpinAnimated;
        busy->setFixedSize(16, 16);
        busy->setObjectName(QStringLiteral("savingIndicator"));
        m_headerActions->addWidget(busy);
        return;
    }
    const QString label = m_controller->isEditMode() ? QStringLiteral("Update") : QStringLiteral("Save");
    // canSave() is read once, here, and a button built while it is false gets an empty handler. A
    // new condition in canSave() therefore needs a signal that leads back to this method.
    m_saveButton = new ZavorizButton(label, m_controller->canSave() ? PressHandler([this] { save(); }) : PressHandler{});
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_headerActions->addWidget(m_saveButton);
}

// Creates the fields with the controller's present values and sends their edits straight to it.
// The tag and export boxes are empty containers that renderTags and renderExportPath fill again
// later, so both must exist before the two calls at the end.
void ComplexTemplateEditor::buildPropertiesPanel()
{
    m_properties = new QWidget;
    auto *column = new QVBoxLayout(m_properties);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(editorText(QStringLiteral("Template Properties"), TextStyle::MediumTitle));

    ZavorizTextFieldOptions title;
    title.label = QStringLiteral("Template Name");
    title.text = m_controller->title();
    title.onChanged = [this](const QString &text) { m_controller->setTitle(text); };
    m_titleField = new ZavorizDenseTextField(title);
    m_titleField->setObjectName(QStringLiteral("templateName"));
    column->addWidget(m_titleField);

    ZavorizTextFieldOptions description;
    description.label = QStringLiteral("Description (optional)");
    description.text = m_controller->description();
    description.maxLines = 3;
    description.onChanged = [this](const QString &text) { m_controller->setDescription(text); };
    m_descriptionField = new ZavorizTextField(description);
    m_descriptionField->setObjectName(QStringLiteral("templateDescription"));
    column->addWidget(m_descriptionField);

    auto *typeBlock = new QVBoxLayout;
    typeBlock->setSpacing(8);
    typeBlock->addWidget(editorText(QStringLiteral("Workout Type"), TextStyle::MediumLabel, 0.75));
    m_typeSlot = new QWidget;
    auto *typeLayout = new QVBoxLayout(m_typeSlot);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    // The items are ints because the drop-down works on QVariant; itemLabel and onChanged turn
    // them back into a WorkoutType.
    QList<QVariant> types;
    for (WorkoutType type : allWorkoutTypes)
        types.append(int(type));
    ZavorizDropdownButton::Options options;
    options.items = types;
    options.value = int(m_controller->workoutType());
    options.placeholder = QStringLiteral("Select workout type");
    options.width = 260;
    options.itemLabel = [](const QVariant &v) { return workoutTypeDisplayName(WorkoutType(v.toInt())); };
    options.onChanged = [this](const QVariant &v) { m_controller->setWorkoutType(WorkoutType(v.toInt())); };
    auto *select = new ZavorizDropdownButton(options);
    select->setObjectName(QStringLiteral("workoutType"));
    typeLayout->addWidget(select);
    typeBlock->addWidget(m_typeSlot);
    column->addLayout(typeBlock);

    m_tagsBox = new QWidget;
    new QVBoxLayout(m_tagsBox);
    m_tagsBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tagsBox);
    m_exportBox = new QWidget;
    new QVBoxLayout(m_exportBox);
    m_exportBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_exportBox);
    // Room the column is given beyond what its rows ask for stays below them.
    column->addStretch(1);
    renderTags();
    renderExportPath();
}

// Draws the chips from m_tags, which loadTags fills, and not from the controller's list of ids: a
// chip needs the name and colour that only the database rows carry.
void ComplexTemplateEditor::renderTags()
{
    auto *layout = static_cast<QVBoxLayout *>(m_tagsBox->layout());
    clearLayoutLater(layout);
    layout->setSpacing(6);
    layout->addWidget(editorText(QStringLiteral("Tags"), TextStyle::MediumLabel, 0.75));
    // The chips and the entry field wrap onto further rows rather than widen the panel.
    auto *row = new FlowLayout(nullptr, 6, 6);
    row->setRowAlignment(Qt::AlignVCenter);
    for (const TemplateTagWithAbstractTag &tag : m_tags) {
        const QColor color = readChipColor(tag.color());
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setAttribute(Qt::WA_StyledBackground, true);
        chip->setStyleSheet(QStringLiteral("#tagChip { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(withOpacity(color, 0.1).name(QColor::HexArgb), withOpacity(color, 0.3).name(QColor::HexArgb)));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 2, 4, 2);
        chipRow->setSpacing(4);
        auto *name = new QLabel(tag.displayName());
        name->setFont(textFont(TextStyle::SmallBody));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        chipRow->addWidget(name);
        // The id is copied because `tag` refers into m_tags, and loadTags replaces that vector
        // while the button can still be pressed.
        const QString id = tag.abstractTag.id;
        auto *remove = new ZavorizIconButton(materialIcon("close"), [this, id] { removeTagById(id); }, 12);
        remove->setBorderless(true);
        remove->setCustomIconColor(color);
        remove->setTooltipText(QStringLiteral("Remove tag"));
        chipRow->addWidget(remove);
        row->addWidget(chip);
    }
    // The entry field: tags change the database at once, so a template takes them once saved.
    auto *field = new TagInputField([this](const QString &name) { addTagInline(name); }, 140);
    field->setObjectName(QStringLiteral("tagInput"));
    field->setEnabled(m_controller->canEditTags() && m_services.database);
    m_tagInputSlot = field;
    row->addWidget(field);
    layout->addLayout(row);
    // The label and the rows of chips keep their heights; spare room stays below them.
    layout->addStretch(1);
}

// Edit mode is checked first because original() is dereferenced below; a new template has no
// stored tags to load. The chips change only when the answer arrives.
void ComplexTemplateEditor::loadTags()
{
    if (!m_controller->isEditMode() || !m_services.database)
        return;
    // Numbers the requests so that a late answer cannot overwrite a newer one. If load 1 is still
    // running when load 2 starts, m_tagRequest is 2 and the result of load 1 is dropped whenever
    // it comes.
    const quint64 request = ++m_tagRequest;
    whenDone(getTemplateTagsWithColors(*m_services.database, m_controller->original()->id), this,
             [this, request](std::vector<TemplateTagWithAbstractTag> tags) {
                 if (request != m_tagRequest)
                     return;
                 m_tags = std::move(tags);
                 renderTags();
             });
}

// Adds a tag in three steps: read the template's present tags, create and attach the new one if
// its name is not there, then tell the controller and reload the chips. The name is trimmed first,
// so " Tempo " is stored as "Tempo", and blank input does nothing.
void ComplexTemplateEditor::addTagInline(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !m_controller->isEditMode() || !m_services.database)
        return;
    ZavorizDatabase *db = m_services.database;
    const QString templateId = m_controller->original()->id;
    // The check reads the database again and does not rely on m_tags, which may be behind. It
    // ignores case: with "Tempo" attached, "tempo" adds nothing.
    whenDone(getTemplateTagsWithColors(*db, templateId), this, [this, db, templateId, trimmed](std::vector<TemplateTagWithAbstractTag> tags) {
        for (const TemplateTagWithAbstractTag &tag : tags)
            if (tag.displayName().compare(trimmed, Qt::CaseInsensitive) == 0)
                return;
        whenDone(createAndAddTemplateTag(*db, templateId, trimmed, getDefaultTagColor()), this, [this](const QString &id) {
            m_controller->addTagId(id);
            loadTags();
        });
    });
}

// The controller's list and the chips change only after the database call is done, so a tag stays
// visible until then.
void ComplexTemplateEditor::removeTagById(const QString &tagId)
{
    if (!m_controller->isEditMode() || !m_services.database)
        return;
    whenDone(removeTemplateTag(*m_services.database, m_controller->original()->id, tagId), this, [this, tagId] {
        m_controller->removeTagId(tagId);
        loadTags();
    });
}

// The returned future finishes on each path, also after a failure, which is only logged. A caller
// waiting on it therefore learns that the attempt is over, not that the tags were stored. The
// database is captured as a plain pointer and has to outlive the whole chain.
QFuture<void> ComplexTemplateEditor::saveTags(const QString &templateId, const QStringList &tagIds)
{
    ZavorizDatabase *db = m_services.database;
    // Shared because several callbacks hold the promise and just one of them runs to finish it;
    // std::function style callbacks also need captures that can be copied, which QPromise itself
    // is not.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Only the ids of kinds that exist; runs off the UI thread and never touches this view.
    ifFailed(
        andThen(
            getAbstractTagRows(*db),
            [db, templateId, tagIds, promise](const std::vector<AbstractTag> &kinds) {
                QStringList kept;
                for (const QString &id : tagIds) {
                    const bool exists = std::any_of(kinds.begin(), kinds.end(),
                                                    [&](const AbstractTag &k) { return k.id == id; });
                    if (exists)
                        kept.append(id);
                    else
                        templateEditorLogger().warning(
                            QStringLiteral("Abstract tag with ID %1 does not exist, skipping").arg(id));
                }
                // With no id left setTemplateTags is not called, so the stored tags stay as they
                // are. An empty list passed in ends here too.
                if (kept.isEmpty()) {
                    promise->finish();
                    return;
                }
                ifFailed(
                    andThen(
                        setTemplateTags(*db, templateId, kept),
                        [promise, n = kept.size()] {
                            templateEditorLogger().debug(
                                QStringLiteral("Template tags saved successfully for %1 valid tags").arg(n));
                            promise->finish();
                        }),
                    [promise](const std::exception &e) {
                        templateEditorLogger().error(QStringLiteral("Error saving template tags: ") +
                                                     QString::fromUtf8(e.what()));
                        promise->finish();
                    });
            }),
        [promise](const std::exception &e) {
            templateEditorLogger().error(QStringLiteral("Error saving template tags: ") + QString::fromUtf8(e.what()));
            promise->finish();
        });
    return promise->future();
}

// Has three outcomes: nothing when the Garmin export is off, a loading text while the app
// directory is unknown, and otherwise the clickable path. m_shownExportFolder is cleared first, so
// it is empty unless a path is on screen.
void ComplexTemplateEditor::renderExportPath()
{
    auto *layout = static_cast<QVBoxLayout *>(m_exportBox->layout());
    clearLayoutLater(layout);
    m_shownExportFolder.clear();
    if (!m_controller->planningSettings().garminExportEnabled)
        return;
    layout->addWidget(editorText(QStringLiteral("Template Export"), TextStyle::MediumLabel, 0.75));
    const std::optional<QString> directory = m_services.settings ? m_services.settings->appDirectory() : std::nullopt;
    if (!directory) {
        layout->addWidget(editorText(QStringLiteral("Loading app directory..."), TextStyle::SmallBody, 0.6));
        return;
    }
    m_shownExportFolder = PlanningSettings::getGarminExportPath(*directory);
    auto *path = new ZavorizClickablePath(QStringLiteral("FIT Export Path"), m_shownExportFolder, materialIcon("description"));
    path->setObjectName(QStringLiteral("exportPath"));
    path->setToolTip(QStringLiteral("Click to open export folder in file explorer"));
    // The opener holds a guarded pointer, so the snackbar is skipped if the editor has gone by the
    // time the folder call returns; the failure is logged either way.
    QPointer<ComplexTemplateEditor> self(this);
    path->setFolderOpener([self](const QString &folder) {
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        if (!opened) {
            templateEditorLogger().error(QStringLiteral("Could not open file location ") + folder);
            if (self)
                showZavorizSnackbar(self, QStringLiteral("Error"), QStringLiteral("Could not open file location"), SnackbarType::Error);
        }
        return opened;
    });
    layout->addWidget(path);
}

// Joins all changes made before the event loop runs again into one redraw. The delay is also
// needed by updatePhaseFrom: a redraw from inside updatePhase would meet the new key before the
// editor had been moved to it, and would discard the editor in use.
void ComplexTemplateEditor::schedulePhaseRender()
{
    if (m_phaseRenderPending)
        return;
    m_phaseRenderPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the redraw, so a change that happens during it can schedule another one.
        m_phaseRenderPending = false;
        renderPhases();
    });
}

// Brings the list in line with the controller's phases. If the keys and their order are unchanged
// only the graph is updated; otherwise the header and the list are built anew, while editors whose
// key still exists are moved over with their state.
void ComplexTemplateEditor::renderPhases()
{
    const QList<TemplateEditorController::Phase> &phases = m_controller->phases();
    QList<quint64> keys;
    for (const TemplateEditorController::Phase &phase : phases)
        keys << phase.key;
    // The same phases in the same order: one of them was edited. Only the graph follows, and the
    // editors stay where they are: taking them out of the list and back would close what the
    // pointer just opened (a name committed as the focus leaves it for a drop-down, whose list
    // then shut at once).
    if (!phases.isEmpty() && keys == m_shownPhaseKeys && m_graph &&
        std::all_of(keys.begin(), keys.end(),
                    [this](quint64 key) { return m_editorsByKey.count(key) > 0; })) {
        m_graph->setSteps(m_controller->structure());
        return;
    }
    m_shownPhaseKeys = keys;
    // The control that asked for this (the "Sub Phase" or "Add Phase" just pressed) goes with the
    // old list. Hidden with the focus, it would pass the focus on to the next control, and the
    // scroll area would scroll to that one: away from where the athlete is working. The focus
    // waits on the phase area instead, which stays.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_phaseArea->isAncestorOf(focused))
        m_phaseArea->setFocus(Qt::OtherFocusReason);
    keepScrollPosition();
    // Editors stay with their phases; a phase replaced by an update has a new key and a fresh editor.
    std::map<quint64, PhaseEditor *> kept;
    // Moves the editors still in use into `kept`, so that what remains in m_editorsByKey
    // afterwards belongs to phases that are gone. With editors for 4, 7 and 9 and phases 4 and 9,
    // only the editor of 7 is hidden and deleted.
    for (int i = 0; i < phases.size(); ++i) {
        auto it = m_editorsByKey.find(phases[i].key);
        if (it != m_editorsByKey.end()) {
            kept[it->first] = it->second;
            m_editorsByKey.erase(it);
        }
    }
    for (auto &[key, editor] : m_editorsByKey) {
        editor->hide();
        editor->deleteLater();
    }
    m_editorsByKey = std::move(kept);
    clearLayoutLater(m_phaseLayout);   // keeps the editors: they are taken out first below
    // Emptied before the early return for an empty list below, so save() and the drop area do not
    // reach editors that are waiting to be deleted.
    m_phaseEditors.clear();

    // The graph exists only while there are steps. It is kept across rebuilds and given new steps,
    // and removed when the last phase goes.
    const std::vector<WorkoutStep> steps = m_controller->structure();
    if (!steps.empty()) {
        if (!m_graph) {
            m_graph = new TrainingTemplateGraphWidget(steps, 300, m_services.athleteSettings);
            m_graph->setObjectName(QStringLiteral("templateGraph"));
            // Inserting at the index of the phase area puts the graph directly above it in both
            // layouts: at 0 with the chat closed, and at 1 with the chat open, when the properties
            // panel holds 0.
            m_scrollLayout->insertWidget(m_scrollLayout->indexOf(m_phaseArea), m_graph);
        } else {
            m_graph->setSteps(steps);
        }
    } else if (m_graph) {
        m_graph->deleteLater();
        m_graph->hide();
        m_graph = nullptr;
    }

    auto *header = new QHBoxLayout;
    header->addWidget(editorText(QStringLiteral("Session Structure"), TextStyle::MediumTitle));
    header->addStretch(1);
    auto *add = new ZavorizOutlinedIconButton(materialIcon("add"), QStringLiteral("Add Phase"), [this] { m_controller->addPhase(); });
    add->setObjectName(QStringLiteral("addPhase"));
    header->addWidget(add);
    m_phaseLayout->addLayout(header);

    if (phases.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyPhases"));
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 32, 0, 32);
        auto *bike = new ZavorizIconSvg(ZavorizSvgVariant::Bike);
        bike->setFixedSize(64, 64);
        column->addWidget(bike, 0, Qt::AlignHCenter);
        for (QLabel *line : {editorText(QStringLiteral("No Phases Yet"), TextStyle::MediumTitle),
                             editorText(QStringLiteral("Add phases to structure your workout"), TextStyle::SmallBody, 0.6)}) {
            // editorText turns word wrap on, and a wrapping label that is centred at its own
            // preferred width could break these short lines.
            line->setWordWrap(false);
            column->addWidget(line, 0, Qt::AlignHCenter);
        }
        auto *first = new ZavorizOutlinedIconButton(materialIcon("add"), QStringLiteral("Add First Phase"),
                                                    [this] { m_controller->addPhase(); });
        first->setObjectName(QStringLiteral("addFirstPhase"));
        column->addWidget(first, 0, Qt::AlignHCenter);
        m_phaseLayout->addWidget(empty);
        return;
    }

    auto *list = new PhaseDropArea;
    list->setObjectName(QStringLiteral("phaseList"));
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    // Queued so that the reordering, and the rebuild it leads to, start after dropEvent of this
    // very list has returned.
    list->dropped = [this](int from, int to) {
        QMetaObject::invokeMethod(this, [this, from, to] { m_controller->reorderPhases(from, to); }, Qt::QueuedConnection);
    };
    // Read at the time of the drop, so the order is the one on screen then.
    list->items = [this] {
        std::vector<QWidget *> items(m_phaseEditors.begin(), m_phaseEditors.end());
        return items;
    };
    // Captures the notifier through a guarded pointer instead of this view, and asks for the
    // settings on each call. An editor so sees the current settings, or none when the notifier is
    // missing or gone.
    const PhaseEditorState::AthleteSource athlete = [notifier = QPointer<AthleteSettingsNotifier>(m_services.athleteSettings)] {
        return notifier ? std::optional<AthleteSettings>(notifier->settings()) : std::nullopt;
    };
    for (int i = 0; i < phases.size(); ++i) {
        const quint64 key = phases[i].key;
        const bool last = i + 1 == phases.size();
        PhaseEditor *editor = nullptr;
        if (auto it = m_editorsByKey.find(key); it != m_editorsByKey.end()) {
            editor = it->second;
            // A kept editor may have become the last one or stopped being it, after a phase was
            // added, removed or moved.
            editor->setIsLast(last);
        } else {
            editor = new PhaseEditor(phases[i].step, 0, last, athlete);
            editor->setObjectName(QStringLiteral("phase_%1").arg(key));
            // The handlers capture the editor and not its key, because the key changes with each
            // edit. keyOf looks up the current one and finds nothing for an editor already dropped
            // from the map, so a late signal from it has no effect.
            connect(&editor->state(), &PhaseEditorState::stepUpdated, this,
                    [this, editor](const WorkoutStep &step) { updatePhaseFrom(editor, step); });
            connect(&editor->state(), &PhaseEditorState::deleteRequested, this, [this, editor] {
                if (const std::optional<quint64> current = keyOf(editor))
                    m_controller->deletePhase(*current);
            });
            connect(&editor->state(), &PhaseEditorState::addSubPhaseRequested, this, [this, editor] {
                if (const std::optional<quint64> current = keyOf(editor))
                    m_controller->addSubPhase(*current);
            });
            if (QWidget *grip = editor->dragHandle()) {
                // eventFilter recognises a grip by this property and finds its phase through it.
                // updatePhaseFrom has to renew it whenever the key changes.
                grip->setProperty("phaseKey", key);
                grip->installEventFilter(this);
            }
            m_editorsByKey[key] = editor;
        }
        // addWidget makes the new list the parent of a kept editor; left as a child of the old
        // list, the editor would be deleted with it. Changing the parent hides a widget, hence the
        // explicit show().
        listLayout->addWidget(editor);
        editor->show();
        m_phaseEditors.push_back(editor);
    }
    m_phaseLayout->addWidget(list);
}

void ComplexTemplateEditor::keepScrollPosition()
{
    // The old editors leave the list before the new ones have their height, and the scroll range
    // shrinks for a moment: the position would be cut down to it and the list would jump up. The
    // position comes back once the range holds it again; the athlete scrolling first, or the next
    // rebuild, ends the wait.
    auto *area = static_cast<QScrollArea *>(m_scroll);
    QScrollBar *bar = area->verticalScrollBar();
    // Ends a wait left from an earlier rebuild, so at most one pair of connections exists.
    // Disconnecting an empty or already ended connection does nothing.
    disconnect(m_keepScrollOnRange);
    disconnect(m_keepScrollUntilMoved);
    const int kept = bar->value();
    if (kept <= 0)
        return;
    // With the bar at 400, a range that shrinks to 120 is ignored, and the first one that reaches
    // 400 or more restores the position and ends the wait. If the new content stays shorter than
    // that, the wait goes on until a scroll or the next rebuild.
    m_keepScrollOnRange = connect(bar, &QScrollBar::rangeChanged, this, [this, bar, kept](int, int max) {
        if (max < kept)
            return;
        bar->setValue(kept);
        disconnect(m_keepScrollOnRange);
        disconnect(m_keepScrollUntilMoved);
    });
    // actionTriggered reports scrolling by the user and is not emitted by setValue, so restoring
    // the position does not count as a move.
    m_keepScrollUntilMoved = connect(bar, &QScrollBar::actionTriggered, this, [this] {
        disconnect(m_keepScrollOnRange);
        disconnect(m_keepScrollUntilMoved);
    });
}

// Searches the map by value, since it is ordered by key. Returns nothing for an editor that no
// longer belongs to a shown phase.
std::optional<quint64> ComplexTemplateEditor::keyOf(const PhaseEditor *editor) const
{
    for (const auto &[key, shown] : m_editorsByKey)
        if (shown == editor)
            return key;
    return std::nullopt;
}

// Passes an editor's step to the controller and then gives the editor the key under which the
// phase comes back. With keys 4, 7, 9 shown and phase 7 returning as 12, the shown keys become 4,
// 12, 9, so the redraw that follows finds nothing moved and updates just the graph.
void ComplexTemplateEditor::updatePhaseFrom(PhaseEditor *editor, const WorkoutStep &step)
{
    const std::optional<quint64> old = keyOf(editor);
    if (!old)
        return;
    const QList<TemplateEditorController::Phase> &before = m_controller->phases();
    const auto at = std::find_if(before.begin(), before.end(),
                                 [&old](const TemplateEditorController::Phase &p) { return p.key == *old; });
    if (at == before.end())
        return;
    // Taken before updatePhase, which may change the list and leave the iterator invalid. The
    // position identifies the phase afterwards, as its old key no longer does.
    const qsizetype index = at - before.begin();
    m_controller->updatePhase(*old, step);
    // The phase comes back under a new key with the step this editor made and shows: the editor
    // takes the new key and stays, so the list is not rebuilt under the pointer.
    const QList<TemplateEditorController::Phase> &after = m_controller->phases();
    // If the phase kept its key, or the list is now too short, there is nothing to rename and the
    // bookkeeping stays as it is.
    if (index >= after.size() || after[index].key == *old)
        return;
    const quint64 key = after[index].key;
    m_editorsByKey.erase(*old);
    m_editorsByKey[key] = editor;
    editor->setObjectName(QStringLiteral("phase_%1").arg(key));
    if (QWidget *grip = editor->dragHandle())
        grip->setProperty("phaseKey", key);
    std::replace(m_shownPhaseKeys.begin(), m_shownPhaseKeys.end(), *old, key);
}

// Starts a phase drag from the grips that renderPhases registered here. The first move with the
// left button held is enough; other events take the normal path.
bool ComplexTemplateEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched->property("phaseKey").isValid()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            const quint64 key = watched->property("phaseKey").toULongLong();
            // The index is looked up from the key when the drag starts, so a grip stays correct
            // after reordering. If the phase is no longer in the list, -1 remains and no drag
            // begins.
            int from = -1;
            for (int i = 0; i < m_controller->phases().size(); ++i)
                if (m_controller->phases()[i].key == key)
                    from = i;
            if (from >= 0) {
                auto *drag = new QDrag(watched);
                auto *mime = new QMimeData;
                mime->setData(QString::fromLatin1(kPhaseMime), QByteArray::number(from));
                drag->setMimeData(mime);
                // Blocks until the drag is over, so the drop has already been handled when this
                // returns. The move event is then reported as consumed.
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Arranges the columns for animation progress v, from 0 for a hidden chat to 1 for a fully open
// one. Which of the two layouts applies comes from the controller's flag and not from v, so
// callers set that flag first.
void ComplexTemplateEditor::applyLayout(double v)
{
    const bool open = m_controller->isChatOpen();
    if (open) {
        // One column of properties, graph and phases beside the growing chat.
        if (m_properties->parentWidget() != m_scroll->findChild<QWidget *>() && m_scrollLayout->indexOf(m_properties) < 0)
            m_scrollLayout->insertWidget(0, m_properties);
        m_leftColumn->hide();
        m_leftDivider->hide();
        // The scroll column's share grows from 30 to 55 while the chat's grows from 1 to 45.
        // Halfway, 42.5 and 22.5 round up to 43 and 23. The lower bound of 1 keeps the chat from
        // having a stretch of 0, which would size it by its content.
        m_body->setStretchFactor(m_scroll, int(std::lround(30 + 25 * v)));
        m_body->setStretchFactor(m_chatColumn, std::clamp(int(std::lround(45 * v)), 1, 45));
    } else {
        if (m_leftLayout->indexOf(m_properties) < 0)
            m_leftLayout->insertWidget(0, m_properties);
        m_leftColumn->show();
        m_leftDivider->show();
        m_body->setStretchFactor(m_leftColumn, 30);
        m_body->setStretchFactor(m_scroll, 70);
    }
    // A hidden widget takes no room in the layout, so the chat's last stretch factor has no effect
    // once it is closed.
    const bool chatShown = open && v > 0;
    m_chatDivider->setVisible(chatShown);
    m_chatColumn->setVisible(chatShown);
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_chatColumn->graphicsEffect()))
        effect->setOpacity(v);
}

// Sets the flag before the header and the layout are updated, because both read it. The panel is
// built on the first opening and reused later, so closing the chat only hides it.
void ComplexTemplateEditor::openChat()
{
    if (m_controller->isChatOpen())
        return;
    m_controller->setChatOpen(true);
    if (!m_chatPanel) {
        auto *header = new QWidget;
        auto *column = new QVBoxLayout(header);
        auto *icon = new ZavorizIcon(materialIcon("chat"), 24,
                                     isDarkTheme() ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xDC, 0x26, 0x26));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(editorText(QStringLiteral("Describe your training session plan"), TextStyle::MediumBody), 0,
                          Qt::AlignHCenter);
        TemplateEditorChatOptions options;
        options.header = header;
        options.inputHint = QStringLiteral("e.g., \"Add 10min warm-up\" or \"Make it a 5K run\"");
        // The decorator asks the controller for the template each time it is called, so a message
        // carries the state at that moment and not the one from when the chat was opened. If the
        // controller is gone, an empty object is sent instead.
        QPointer<TemplateEditorController> controller(m_controller);
        options.messageDecorator = [controller](const QString &text) {
            return aiTemplateEditMessageDecorator(text, controller ? controller->currentTemplateJson() : QStringLiteral("{}"));
        };
        options.conversationContext = Value::map({{QStringLiteral("modules"), Value::list({"training", "scheduling"})}});
        m_chatPanel = TemplateEditorChatPanel::create(std::move(options), m_chatColumn);
        // The notice takes the panel's place in m_chatPanel, so later openings show it again
        // without another attempt to create the panel.
        if (!m_chatPanel) {
            m_chatPanel = editorText(QStringLiteral("The assistant is not available."), TextStyle::MediumBody, 0.6);
            m_chatPanel->setParent(m_chatColumn);
        }
        m_chatPanel->setObjectName(QStringLiteral("chatPanel"));
        m_chatColumn->layout()->addWidget(m_chatPanel);
    }
    renderHeaderActions();
    m_chatAnimation->setDirection(QAbstractAnimation::Forward);
    m_chatAnimation->start();
}

// Only starts the closing run. The flag, the layout and the header change when the animation's
// finished handler runs.
void ComplexTemplateEditor::closeChat()
{
    if (!m_controller->isChatOpen())
        return;
    m_chatAnimation->setDirection(QAbstractAnimation::Backward);
    m_chatAnimation->start();
}

// Saves in a fixed order: pending edits go to the controller first, then the controller stores the
// template, and the outcome is shown when it arrives.
void ComplexTemplateEditor::save()
{
    if (!m_controller->canSave())
        return;
    // Edits an editor still holds back reach the controller through stepUpdated and
    // updatePhaseFrom, and would be missing from the stored template if this came after save().
    // The loop runs over a copy, so a change to m_phaseEditors during a flush cannot disturb it.
    for (PhaseEditor *editor : std::vector<PhaseEditor *>(m_phaseEditors))
        editor->flushPending();
    // Read before saving, so the messages speak of what was asked for even if the mode changes
    // with the save.
    const bool create = !m_controller->isEditMode();
    whenDone(m_controller->save(), this, [this, create](const TemplateEditorController::SaveOutcome &outcome) {
        if (outcome.stored) {
            showZavorizSnackbar(this, QStringLiteral("Success"),
                                create ? QStringLiteral("Template created successfully") : QStringLiteral("Template updated successfully"),
                                SnackbarType::Success);
            // Comes last on this path because m_back may remove the editor; nothing after it uses
            // a member.
            if (m_back)
                m_back();
            return;
        }
        // An outcome that is not stored may carry an error text, which is shown as it is. Without
        // one the general message below is used.
        if (!outcome.error.isEmpty()) {
            showZavorizSnackbar(this, QStringLiteral("Error saving template"),
                                QStringLiteral("Error: ") + outcome.error, SnackbarType::Error);
            return;
        }
        showZavorizSnackbar(this, QStringLiteral("Error"),
                            create ? QStringLiteral("Failed to create template") : QStringLiteral("Failed to update template"),
                            SnackbarType::Error);
    });
}

// Renews the colours that were fixed when the widgets were made: the header is rebuilt for the
// chat icon's colour, and the divider and frame styles hold the colour as text, so they have to be
// written again.
void ComplexTemplateEditor::refreshKitStyle()
{
    renderHeaderActions();
    for (QWidget *line : findChildren<QWidget *>(QStringLiteral("editorLine")))
        line->setStyleSheet(QStringLiteral("background: %1;").arg(lineColor()));
    if (auto *frame = findChild<QWidget *>(QStringLiteral("templateEditorFrame")))
        frame->setStyleSheet(frameStyle());
}

}  // namespace zavoriz

#include "moc_complex_template_editor.cpp"
