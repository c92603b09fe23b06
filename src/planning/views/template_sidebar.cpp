/*
 * Draws a column of template cards from the planning state and turns clicks, drags and buttons
 * into signals or calls on that state. The sidebar's render() deletes its cards and builds new
 * ones when the state, search text, theme or application directory changes, so a card lives only
 * until the next redraw. A card keeps its own copy of the template, reports edit and menu requests
 * through signals the sidebar passes on, and runs a drag by itself. Tags take a separate path: a
 * card listens to the tag cache and rebuilds just its chip row.
 */
#include "planning/views/template_sidebar.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_clickable_path.h"
#include "common_components/views/zavoriz_text_field.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/calendar/planning_drag_payload.h"
#include "planning/state/planning_state.h"
#include "planning/templates/template_tag_cache.h"
#include "planning/templates/views/complex_template_editor.h"
#include "tags/views/tag_input_field.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace zavoriz {
namespace {

// The colour is written as #AARRGGBB because a plain name() drops the alpha: red at alpha 128
// becomes "#80ff0000", where the short form would draw it opaque.
void styleSidebarText(QLabel *label, int size, QFont::Weight weight, const QColor &color)
{
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

QLabel *sidebarText(const QString &text, QWidget *parent, int size, QFont::Weight weight, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    styleSidebarText(label, size, weight, color);
    return label;
}

}  // namespace

// Builds the card once from the template; later only the tag row changes. Each text goes into
// m_labels as it is added, so labels() follows the order on screen: title, sport, description,
// planned time, planned distance, badge. A null planning state gives a card without a tag row.
TemplateListItem::TemplateListItem(TrainingSessionTemplate t, PlanningState *planning, QWidget *parent)
    : QFrame(parent), m_template(std::move(t)), m_planning(planning)
{
    const ThemeColors &theme = currentTheme();
    setObjectName(QStringLiteral("templateItem"));
    // The style is tied to the object name because a style sheet also reaches child widgets;
    // without the selector the labels and icons inside could get the border and background too.
    setStyleSheet(QStringLiteral("#templateItem { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(theme.card.name(QColor::HexArgb), withOpacity(theme.outline, 0.5).name(QColor::HexArgb)));
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to schedule"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 6, 8);
    layout->setSpacing(3);

    auto *header = new QHBoxLayout;
    // The sport's colour, darkened on a light card just enough to stay readable.
    const QColor sportColor = readableOn(workoutTypeColor(m_template.workoutType), theme.card);
    auto *sportIcon = new SportTypeIcon(m_template.workoutType, 16, this);
    sportIcon->setColor(readableOn(sportIcon->color(), theme.card));
    header->addWidget(sportIcon);
    QLabel *title = new ElidedLinesLabel(m_template.title, 2, this);
    title->setObjectName(QStringLiteral("templateTitle"));
    styleSidebarText(title, 13, QFont::DemiBold, theme.onSurface);
    // The stretch gives the title the spare width and so keeps the handle and the menu button at
    // the right edge.
    header->addWidget(title, 1);
    // A hint only: the whole item is the drag source.
    QLabel *handle = sidebarText(QString(materialIcon("drag_indicator")), this, 16, QFont::Normal, withOpacity(theme.onSurface, 0.5));
    // Must come after sidebarText, which sets a text font: the handle is a character that needs
    // the icon font to show as a glyph.
    handle->setFont(iconFont(16));
    handle->setToolTip(QStringLiteral("Drag to schedule"));
    header->addWidget(handle);
    auto *menu = new ZavorizIconButton(materialIcon("more_vert"), {}, 18, this);
    menu->setBorderless(true);
    // The position sent is the button's top left corner in screen coordinates, so the receiver can
    // place a menu without knowing this widget.
    menu->setPressHandler([this, menu] { emit menuRequested(m_template, menu->mapToGlobal(QPoint(0, 0))); });
    header->addWidget(menu);
    layout->addLayout(header);
    m_labels << m_template.title;

    const QString sport = workoutTypeDisplayName(m_template.workoutType);
    layout->addWidget(sidebarText(sport, this, 11, QFont::Bold, sportColor));
    m_labels << sport;
    // An unset description and an empty one are treated alike: no label, no entry in m_labels and
    // no extra spacing in the card.
    if (m_template.description && !m_template.description->isEmpty()) {
        QLabel *description = new ElidedLinesLabel(*m_template.description, 2, this);
        description->setObjectName(QStringLiteral("templateDescription"));
        styleSidebarText(description, 11, QFont::Normal, withOpacity(theme.onSurface, 0.7));
        layout->addWidget(description);
        m_labels << *m_template.description;
    }
    // Planned time and distance: a wrapping row of small labels, each behind its own icon.
    const QColor planColor = withOpacity(theme.onSurface, 0.8);
    // Collected first so that the row is created only if it will hold something. A template with
    // just a distance gets one entry, and one with neither value gets no row at all.
    std::vector<std::pair<const char *, QString>> plans;
    if (m_template.totalTimePlanned)
        plans.emplace_back("schedule", plannedMinutesLabel(*m_template.totalTimePlanned));
    if (m_template.distancePlanned)
        plans.emplace_back("straighten", plannedKilometresLabel(*m_template.distancePlanned));
    if (!plans.empty()) {
        auto *planRow = new QWidget(this);
        planRow->setObjectName(QStringLiteral("templatePlanRow"));
        auto *planFlow = new FlowLayout(planRow, 10, 2);
        planFlow->setContentsMargins(0, 0, 0, 0);
        for (const auto &[icon, text] : plans) {
            // Icon and text share one small widget, so the flow layout wraps them as a unit and
            // never leaves an icon at the end of a line without its text.
            auto *plan = new QWidget(planRow);
            auto *line = new QHBoxLayout(plan);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(3);
            auto *glyph = new ZavorizIcon(materialIcon(icon), 12, planColor, plan);
            glyph->setObjectName(QStringLiteral("templatePlanIcon"));
            line->addWidget(glyph);
            line->addWidget(sidebarText(text, plan, 11, QFont::Medium, planColor));
            planFlow->addWidget(plan);
            m_labels << text;
        }
        layout->addWidget(planRow);
    }
    if (m_template.garminWorkoutId && !m_template.garminWorkoutId->isEmpty()) {
        auto *badge = new QFrame(this);
        badge->setObjectName(QStringLiteral("garminBadge"));
        badge->setStyleSheet(QStringLiteral("#garminBadge { background: %1; border-radius: 4px; }")
                                 .arg(withOpacity(theme.primary, 0.12).name(QColor::HexArgb)));
        auto *line = new QHBoxLayout(badge);
        line->setContentsMargins(6, 1, 6, 1);
        line->setSpacing(3);
        line->addWidget(new ZavorizIcon(materialIcon("watch"), 11, theme.primary, badge));
        line->addWidget(
            sidebarText(QStringLiteral("Garmin Connect"), badge, 10, QFont::DemiBold, theme.primary));
        // Left alignment keeps the badge as wide as its content; otherwise the vertical layout
        // would stretch its background across the card.
        layout->addWidget(badge, 0, Qt::AlignLeft);
        m_labels << QStringLiteral("Garmin Connect");
    }
    // From here on the planning state is needed. Without it m_tagLayout and m_tagInput stay null,
    // so renderTags must not be called on such a card; the one connection to it is made below this
    // return.
    if (!m_planning)
        return;
    m_tagRow = new QWidget(this);
    m_tagLayout = new FlowLayout(m_tagRow, 4, 4);
    m_tagLayout->setContentsMargins(0, 2, 0, 0);
    m_tagInput = new TagInputField(
        [this](const QString &name) {
            // The state's current template is preferred to the card's copy, which may have been
            // taken before other changes. If the state no longer knows the id, the copy is used.
            const TrainingSessionTemplate current = m_planning->templateById(m_template.id).value_or(m_template);
            m_planning->addTemplateTag(current, name);   // the cache announces the new tag
        },
        80, m_tagRow);
    layout->addWidget(m_tagRow);
    // Connected after the tag layout and input exist, because renderTags uses both without
    // checking them. The connection ends when the card is deleted.
    connect(&m_planning->templateTags(), &TemplateTagCache::changed, this, &TemplateListItem::renderTags);
    renderTags();
}

QStringList TemplateListItem::tagNames() const
{
    return m_tagNames;
}

// Empties the row and fills it again from the cache, keeping the one input field alive throughout
// so that a redraw of the chips does not replace the field the user may be typing in.
void TemplateListItem::renderTags()
{
    // Taking an item out of a layout leaves both the item and its widget to the caller, so a chip
    // needs two deletes. The input's layout item is deleted as well, and the field gets a new one
    // when it is added back.
    while (m_tagLayout->count() > 0) {
        QLayoutItem *item = m_tagLayout->takeAt(0);
        if (item->widget() != m_tagInput)
            delete item->widget();
        delete item;
    }
    m_tagNames.clear();
    // While the tags load, or when there are none, only the tag input shows.
    const std::vector<TemplateTagWithAbstractTag> *tags =
        m_template.tagIds.isEmpty() ? nullptr : m_planning->templateTags().tagsOf(m_template.id);
    if (tags) {
        for (const TemplateTagWithAbstractTag &tag : *tags) {
            const QColor colour = calendarTagColor(tag.color());
            QLabel *chip = sidebarText(tag.displayName(), m_tagRow, 10, QFont::Normal, colour);
            chip->setObjectName(QStringLiteral("templateTagChip"));
            // This replaces the style sheet sidebarText has just set, so the text colour has to be
            // repeated here. Fill and border use the same colour at 10% and 30% opacity.
            chip->setStyleSheet(QStringLiteral("#templateTagChip { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 1px 6px; }")
                                    .arg(colour.name(QColor::HexArgb), withOpacity(colour, 0.1).name(QColor::HexArgb),
                                         withOpacity(colour, 0.3).name(QColor::HexArgb)));
            m_tagLayout->addWidget(chip);
            m_tagNames << tag.displayName();
        }
    }
    // Added after the chips, so the field is last in the row however many tags there are.
    m_tagLayout->addWidget(m_tagInput);
}

QStringList TemplateListItem::labels() const
{
    return m_labels;
}

// Notes where a possible click or drag begins. Clearing m_dragged here lets a new press start a
// drag again after an earlier one.
void TemplateListItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_dragged = false;
        m_pressPosition = event->position().toPoint();
    }
}

// Starts a drag once the pointer has moved far enough from the press, adding the horizontal and
// vertical distance. With a start distance of 10, a move by 6 and 3 gives 9 and is ignored, while
// 6 and 5 gives 11 and starts the drag.
void TemplateListItem::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_dragged || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Set before the drag runs, so further moves in the same press cannot start a second one and
    // the release does not count as a click.
    m_dragged = true;
    // The drag is a child of this item, so if a receiver of dragStarted deletes the item, the
    // early return below leaves no drag behind.
    auto *drag = new QDrag(this);
    drag->setMimeData(templateDragData(m_template));
    // Grabbed before the opacity effect is set; afterwards the picture under the pointer would be
    // dimmed too.
    QPixmap image = grab();
    if (image.width() > 280)
        image = image.scaledToWidth(280, Qt::SmoothTransformation);
    drag->setPixmap(image);
    drag->setHotSpot(m_pressPosition);
    // The entry left in the list shows at half opacity while its copy follows the pointer.
    auto *dimmed = new QGraphicsOpacityEffect(this);
    dimmed->setOpacity(0.5);
    setGraphicsEffect(dimmed);
    // A drop may rebuild the list, and this item with it.
    QPointer<TemplateListItem> self(this);
    emit dragStarted();
    if (!self)
        return;
    // exec returns only when the drag has ended, and events are handled meanwhile. The list can be
    // rebuilt in that time, so self is tested again before a member is touched.
    drag->exec(Qt::CopyAction);
    if (!self)
        return;
    // Clearing the effect also deletes it, since the widget owns it. The press is ended here
    // because the release that finishes a drag may not reach mouseReleaseEvent.
    setGraphicsEffect(nullptr);
    m_pressed = false;
}

// A left press and release with no drag between them is a click. A release of another button also
// ends the press, so a left release after it opens nothing.
void TemplateListItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed && !m_dragged)
        emit editRequested(m_template);
    m_pressed = false;
}

// Asks for the full width whatever the children would like, and leaves the height to the layout.
QSize TemplateSidebar::sizeHint() const
{
    return {kWidth, QWidget::sizeHint().height()};
}

// Builds the fixed parts once: heading, search field, switch and scroll area. They must all exist
// before the first render() at the end, which uses them without null checks.
TemplateSidebar::TemplateSidebar(PlanningState &planning, QWidget *parent) : QWidget(parent), m_planning(planning)
{
    const ThemeColors &theme = currentTheme();
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(2);
    m_title = sidebarText(QStringLiteral("Templates"), this, 18, QFont::Bold, theme.onSurface);
    header->addWidget(m_title);
    header->addStretch();
    auto *create = new ZavorizIconButton(materialIcon("add"), [this] { emit createRequested(); }, 16, this);
    create->setTooltipText(QStringLiteral("New Template"));
    create->setObjectName(QStringLiteral("createTemplateButton"));
    // Refresh calls the planning state directly, while its two neighbours only emit signals for
    // the page to handle.
    m_refresh = new ZavorizIconButton(materialIcon("refresh"), [this] { m_planning.refresh(); }, 16, this);
    m_refresh->setTooltipText(QStringLiteral("Refresh Templates"));
    auto *settings = new ZavorizIconButton(materialIcon("settings"), [this] { emit settingsRequested(); }, 16, this);
    settings->setTooltipText(QStringLiteral("Settings"));
    settings->setObjectName(QStringLiteral("planningSettingsButton"));
    header->addWidget(create);
    header->addWidget(m_refresh);
    header->addWidget(settings);
    layout->addLayout(header);

    ZavorizTextFieldOptions search;
    search.label = QStringLiteral("Search");
    search.hint = QStringLiteral("Search templates");
    search.onChanged = [this](const QString &text) {
        // The query is kept in lower case for matching, and the field keeps what was typed: "Tempo
        // Run" is searched as "tempo run".
        m_query = text.toLower();
        render();
    };
    m_search = new ZavorizDenseTextField(search, this);
    layout->addWidget(m_search);
    // This inner layout holds the place between the search field and the switch, so render() can
    // remove and add the export path without working out an index.
    m_exportPathSlot = new QVBoxLayout;
    m_exportPathSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_exportPathSlot);

    // The new check value is ignored: the click toggles the setting in the planning state, and
    // render() sets the box from that setting, which stays the one source of truth.
    m_showAll = new ZavorizCheckbox(m_planning.planningSettings().showAllTrainingSessions,
                                    [this](bool) { m_planning.toggleShowAllTrainingSessions(); },
                                    QStringLiteral("Show all training sessions"), this);
    layout->addWidget(m_showAll);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 4, 12);
    m_listLayout->setSpacing(8);
    // The list already has its layout at this point, as the scroll area needs to show it properly.
    // The scroll area takes ownership of the list, which was made without a parent.
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);

    connect(&planning, &PlanningState::changed, this, &TemplateSidebar::render);
    render();
}

// The title is restyled by hand because it is built just once. The cards and the empty state read
// the theme while they are built, so a redraw is enough for them.
void TemplateSidebar::refreshKitStyle()
{
    m_title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(currentTheme().onSurface.name(QColor::HexArgb)));
    render();
}

// An empty function is allowed and leaves the loading text in place of the path. The redraw shows
// a known directory at once.
void TemplateSidebar::setAppDirectory(std::function<std::optional<QString>()> appDirectory)
{
    m_appDirectory = std::move(appDirectory);
    render();
}

QString TemplateSidebar::searchText() const
{
    return m_search->text();
}

// Sets the query itself and redraws, so the filter is right even if setting the field's text does
// not report a change.
void TemplateSidebar::setSearchText(const QString &text)
{
    m_search->setText(text);
    m_query = text.toLower();
    render();
}

// Brings the sidebar in line with the planning state. Cards are deleted and not reused, so
// pointers taken from items() are invalid after a call.
void TemplateSidebar::render()
{
    // Deleting the widget also takes it out of its layout. The pointer is cleared because nothing
    // replaces it while the export is off.
    delete m_exportPath;
    m_exportPath = nullptr;
    if (m_planning.planningSettings().garminExportEnabled) {
        // No function, no value and an empty path all lead to the loading text.
        const std::optional<QString> directory = m_appDirectory ? m_appDirectory() : std::nullopt;
        if (directory && !directory->isEmpty())
            m_exportPath = new ZavorizClickablePath(QStringLiteral("FIT Export Path"), PlanningSettings::getGarminExportPath(*directory),
                                                    materialIcon("folder"), this);
        else
            m_exportPath = sidebarText(QStringLiteral("Loading app directory..."), this, 12, QFont::Normal,
                                       withOpacity(currentTheme().onSurface, 0.7));
        m_exportPath->setObjectName(QStringLiteral("fitExportPath"));
        m_exportPathSlot->addWidget(m_exportPath);
    }
    m_refresh->setEnabledFlag(!m_planning.isLoading());
    m_showAll->setState(m_planning.planningSettings().showAllTrainingSessions);
    // takeAt returns null once the layout is empty, which ends the loop. The stretch from the
    // previous redraw is removed here as well; it has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_items.clear();
    m_emptyTitle.clear();
    for (const TrainingSessionTemplate &t : m_planning.templates()) {
        if (!templateMatchesSearch(t, m_query))
            continue;
        auto *item = new TemplateListItem(t, &m_planning, m_list);
        connect(item, &TemplateListItem::editRequested, this, &TemplateSidebar::editRequested);
        connect(item, &TemplateListItem::menuRequested, this, &TemplateSidebar::templateMenuRequested);
        m_listLayout->addWidget(item);
        m_items.append(item);
    }
    // The query decides which empty state appears. A query without a match gives "No Results" and
    // no create button, even if there are no templates at all; an empty query gives "No Templates"
    // with the button.
    if (m_items.isEmpty()) {
        const ThemeColors &theme = currentTheme();
        const bool searching = !m_query.isEmpty();
        m_emptyTitle = searching ? QStringLiteral("No Results") : QStringLiteral("No Templates");
        auto *empty = new QWidget(m_list);
        auto *emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(8, 40, 8, 8);
        // A search that found nothing and a list with nothing in it yet look different.
        auto *icon = new ZavorizIcon(materialIcon(searching ? "search_off" : "playlist_add"), 48,
                                     withOpacity(theme.onSurface, 0.6), empty);
        icon->setObjectName(QStringLiteral("planningEmptyIcon"));
        emptyLayout->addWidget(icon, 0, Qt::AlignHCenter);
        QLabel *title = sidebarText(m_emptyTitle, empty, 15, QFont::Bold, theme.onSurface);
        title->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(title);
        QLabel *text = sidebarText(searching ? QStringLiteral("No templates match your search")
                                             : QStringLiteral("Create your first template to get started"),
                                   empty, 12, QFont::Normal, withOpacity(theme.onSurface, 0.7));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        emptyLayout->addWidget(text);
        if (!searching)
            emptyLayout->addWidget(new ZavorizOutlinedButton(QStringLiteral("Create Template"), [this] { emit createRequested(); }, empty),
                                   0, Qt::AlignCenter);
        m_listLayout->addWidget(empty);
    }
    // Takes up the height left over, so a few cards stay at the top and are not spread over the
    // column.
    m_listLayout->addStretch();
}

}  // namespace zavoriz

#include "moc_template_sidebar.cpp"
