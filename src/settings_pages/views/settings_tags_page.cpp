/*
 * Keeps the tag list and its form card in step with the controller. The add and close buttons,
 * taps in the list and the form's callbacks do not touch the card: they call the controller, whose
 * formChanged runs renderForm. That compares the key of the wanted form with the key of the shown
 * one and builds or drops the form. A single card slot serves both layouts; applyLayout moves it
 * between the column and the row when the window width crosses kWideFrom. One transition, run
 * forwards or backwards, fades and slides the card in the wide layout.
 */
#include "settings_pages/views/settings_tags_page.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "data/database.h"
#include "settings_pages/settings_tags_page_controller.h"
#include "tags/abstract_tag_editor.h"
#include "tags/tag_color.h"
#include "tags/views/assign_tag_dialog.h"
#include "tags/views/create_abstract_tag_dialog.h"
#include "tags/views/tag_list_dialog.h"
#include "tags/views/tag_provider.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

constexpr int kTransitionMs = 300;
constexpr double kSlideFraction = 0.1; // of the card's width

// Holds the form card and draws it shifted to the right by a fraction of its width; the shift
// is clipped by the slot, so the card slides rather than shrinks.
class CardSlot final : public QWidget {
public:
    CardSlot(QWidget *card, QWidget *parent) : QWidget(parent), m_card(card)
    {
        // The slot has no layout of its own: as the parent it owns and clips the card, and place()
        // sets the geometry by hand.
        card->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setShift(double fraction)
    {
        m_shift = fraction;
        place();
    }

    // The card's own least size counts too (it is at least 620 high): a slot lower than the
    // card would cut off its buttons.
    QSize sizeHint() const override { return m_card->sizeHint().expandedTo(minimumSizeHint()); }
    QSize minimumSizeHint() const override { return m_card->minimumSizeHint().expandedTo(m_card->minimumSize()); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // The card keeps the slot's full width at every shift, so its contents are not laid out anew
    // while it slides. With a shift of 0.1 in a slot 800 wide it starts at x = 80 and its last 80
    // pixels are clipped.
    void place() { m_card->setGeometry(int(m_shift * width()), 0, width(), height()); }

    QWidget *m_card;
    double m_shift = 0;
};

} // namespace

SettingsTagsPage::SettingsTagsPage(SettingsTagsPageController &controller, ZavorizDatabase &database, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_database(database)
{
    setObjectName(QStringLiteral("SettingsTagsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsTagsContent"));
    content->setStyleSheet(QStringLiteral("#settingsTagsContent { background: transparent; }"));
    m_row = new QHBoxLayout(content);
    m_row->setContentsMargins(16, 16, 16, 16);
    m_row->setSpacing(16);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_columnBox = new QWidget(content);
    m_column = new QVBoxLayout(m_columnBox);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto *buttons = new QHBoxLayout;
    m_assign = new ZavorizTextIconButton(materialIcon("label"), QStringLiteral("Assign Tags"), [this] { assignTags(); },
                                         m_columnBox);
    m_add = new ZavorizTextIconButton(materialIcon("add"), QStringLiteral("Add Tag"),
                                      [this] { m_controller.startAdding(); }, m_columnBox);
    buttons->addWidget(m_assign);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    m_column->addLayout(buttons);
    m_list = new TagList(database, [this](const AbstractTag &kind) { m_controller.startEditing(kind); }, m_columnBox);
    m_list->setMinimumHeight(240);
    m_column->addWidget(m_list, 1);

    auto *cardContent = new QWidget;
    auto *grid = new QGridLayout(cardContent);
    grid->setContentsMargins(0, 0, 0, 0);
    m_formBox = new QVBoxLayout;
    m_formBox->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(m_formBox, 0, 0);
    m_close = new ZavorizIconButton(materialIcon("close"), [this] { m_controller.cancelEditing(); }, 16, cardContent);
    m_close->setTooltipText(QStringLiteral("Close"));
    // Shares cell (0, 0) with the form box, so the button lies over the form's top right corner
    // instead of taking a row from it.
    grid->addWidget(m_close, 0, 0, Qt::AlignTop | Qt::AlignRight);
    m_card = new ZavorizCard(cardContent);
    m_card->setMaximumWidth(800);
    m_card->setMinimumHeight(620);
    m_cardSlot = new CardSlot(m_card, content);
    m_cardSlot->setMaximumWidth(800);
    m_cardSlot->hide();
    auto *fade = new QGraphicsOpacityEffect(m_card);
    fade->setEnabled(false);
    m_card->setGraphicsEffect(fade);

    m_transition = new QVariantAnimation(this);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    m_transition->setDuration(kTransitionMs);
    m_transition->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showCardProgress(value.toDouble()); });
    // Only the end of a backward run removes the form, so it stays visible while it fades. The
    // card then returns to its resting state, ready to be shown again without a transition.
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        if (m_transition->direction() == QAbstractAnimation::Backward) {
            dropForms();
            m_cardSlot->hide();
        }
        showCardProgress(1.0);
    });

    m_row->addStretch(1);
    m_row->addWidget(m_columnBox, 100);
    m_row->addStretch(1);

    // The controller can hold an open form before this page exists, so renderForm also runs once
    // directly. applyLayout goes first: the slot must sit in a layout before a form is shown in
    // it.
    connect(&controller, &SettingsTagsPageController::formChanged, this, &SettingsTagsPage::renderForm);
    applyLayout();
    renderForm();
    refreshKitStyle();
}

QWidget *SettingsTagsPage::create()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *database = registry.find<ZavorizDatabase>();
    if (!database) {
        auto *missing = new QLabel(QStringLiteral("The database is not available."));
        missing->setAlignment(Qt::AlignCenter);
        missing->setObjectName(QStringLiteral("SettingsTagsPage"));
        return missing;
    }
    // A controller that is already registered is kept, and with it the state of its form.
    if (!registry.isRegistered<SettingsTagsPageController>())
        registry.registerLazy<SettingsTagsPageController>([] { return std::make_shared<SettingsTagsPageController>(); });
    return new SettingsTagsPage(registry.get<SettingsTagsPageController>(), *database);
}

bool SettingsTagsPage::isFormCardShown() const
{
    // isHidden() looks at the slot's own flag, so the answer also holds while the page itself is
    // not on screen. It stays true while the card fades out, when form() is already null.
    return !m_cardSlot->isHidden();
}

void SettingsTagsPage::assignTags()
{
    AssignTagDialog::show(this, QDateTime::currentDateTime(), AssignTagDialogOptions{.database = &m_database});
}

void SettingsTagsPage::refreshKitStyle()
{
    update();
}

void SettingsTagsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void SettingsTagsPage::showEvent(QShowEvent *event)
{
    // Before the page is placed in its final window, window() can be another widget with another
    // width, so the layout is checked again on showing.
    QWidget::showEvent(event);
    applyLayout();
}

// Compares keys rather than rebuilding on every signal: a repeated signal for the same kind
// returns early and leaves the user's input in the form alone.
void SettingsTagsPage::renderForm()
{
    const std::optional<AbstractTag> &edited = m_controller.editedTag();
    const QString key = edited ? edited->id : (m_controller.isAdding() ? QStringLiteral("new") : QString());
    if (key == m_formKey)
        return;
    const bool wasOpen = !m_formKey.isEmpty();
    m_formKey = key;
    const bool animated = !m_narrow && isVisible();
    if (key.isEmpty()) {
        // In the wide layout the form leaves with its card and is dropped when the card is gone.
        if (animated && m_form) {
            // The form moves to m_leaving, so form() reports closed at once while the widget stays
            // in the card until the backward run ends.
            m_leaving = m_form;
            m_form = nullptr;
            animateCard(false);
        } else {
            dropForms();
            m_cardSlot->hide();
        }
        return;
    }
    // The form is keyed by the kind: another kind gets a fresh form, never a refilled old one.
    dropForms();
    AbstractTagEditorRules rules;
    rules.colorText = settingsColorText;
    rules.tags = TagProvider::maybeOf(this);
    rules.refuseTakenIds = true;
    // Both callbacks of the form end in cancelEditing, so the form never removes itself; it goes
    // when the controller reports the change.
    const auto close = [this] { m_controller.cancelEditing(); };
    m_form = new AddTagView(m_database, close, edited, close, std::move(rules));
    m_formBox->addWidget(m_form);
    // The new form is a younger sibling of the button and would otherwise be stacked above it and
    // cover it.
    m_close->raise();
    m_cardSlot->show();
    // Going from one kind to another in a resting card swaps the form in place. The card animates
    // when it was closed, or when a transition is still running and has to end in the open state.
    if (animated && (!wasOpen || m_transition->state() == QAbstractAnimation::Running))
        animateCard(true);
    else
        showCardProgress(1.0);
}

// Removes both the open and the leaving form. They are hidden and taken out of the layout at once,
// so a new form does not share the space with them, but deleted later, because the call may come
// from a callback of the form itself.
void SettingsTagsPage::dropForms()
{
    for (QPointer<AddTagView> *form : {&m_form, &m_leaving}) {
        if (!*form)
            continue;
        (*form)->hide();
        m_formBox->removeWidget(*form);
        (*form)->deleteLater();
        *form = nullptr;
    }
}

// Measures the window, not the page: a window 1499 wide is narrow, one 1500 wide is not.
void SettingsTagsPage::applyLayout()
{
    const bool narrow = window()->width() < kWideFrom;
    // The slot is in neither layout only on the first call. That call must go through even if
    // narrow equals the initial m_narrow.
    const bool first = m_column->indexOf(m_cardSlot) < 0 && m_row->indexOf(m_cardSlot) < 0;
    if (!first && narrow == m_narrow)
        return;
    m_narrow = narrow;
    m_column->removeWidget(m_cardSlot);
    m_row->removeWidget(m_cardSlot);
    if (narrow) {
        m_columnBox->setMaximumWidth(800);
        // Index 1 lies between the button row and the list.
        m_column->insertWidget(1, m_cardSlot);
        m_transition->stop();
        showCardProgress(1.0);
    } else {
        m_columnBox->setMaximumWidth(600);
        // Index 2 lies after the left stretch and the column. With stretch 100 against 1 at the
        // sides, column and card grow to their maximum widths first, and what is left over centres
        // them.
        m_row->insertWidget(2, m_cardSlot, 100, Qt::AlignTop);
    }
}

void SettingsTagsPage::animateCard(bool entering)
{
    // A running transition turns round where it is; a stopped one starts from its far end.
    m_transition->setDirection(entering ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // For example, a close 100 ms into the entrance runs back for 100 ms, not for the full 300.
    if (m_transition->state() != QAbstractAnimation::Running)
        m_transition->start();
}

// Maps progress to opacity and shift: at 0.5 the card is half opaque and shifted by 0.05 of its
// width. At 1.0 the effect is switched off, so a resting card is painted directly and not through
// an offscreen image.
void SettingsTagsPage::showCardProgress(double progress)
{
    auto *fade = static_cast<QGraphicsOpacityEffect *>(m_card->graphicsEffect());
    fade->setOpacity(progress);
    fade->setEnabled(progress < 1.0);
    static_cast<CardSlot *>(m_cardSlot)->setShift(kSlideFraction * (1.0 - progress));
}

} // namespace zavoriz

#include "moc_settings_tags_page.cpp"
