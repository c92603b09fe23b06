/*
 * Unfolds an add button into a text field that suggests known kinds of tags while the user types
 * and hands the trimmed name to a callback. m_expanded is the central state: the delayed steps and
 * the text and focus handlers check it, since the field may have closed in the meantime. Saving,
 * cancelling and losing the focus all end in collapse(), which resets the field for the next use.
 * The suggestion list is a child of the window, so the field itself has to place, hide and delete
 * it.
 */
#include "tags/views/tag_input_field.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "tags/tag_controller.h"
#include "tags/views/tag_chips.h"
#include "tags/views/tag_provider.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace zavoriz {
namespace {

// One row of the suggestion list: the kind as a chip; a click selects its name.
class TagSuggestionRow final : public QWidget {
public:
    TagSuggestionRow(const AbstractTag &kind, std::function<void(const QString &)> onPick, QWidget *parent)
        : QWidget(parent), m_name(kind.customName.value_or(kind.tagTypeCode)), m_onPick(std::move(onPick))
    {
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        // A chip without a remove action leaves the mouse release unaccepted, so a click on it
        // still reaches this row.
        layout->addWidget(new TagChipSquared(kind.color, m_name, 0.9, true));
        layout->addStretch(1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // The action closes the list this row belongs to. The copy keeps the function alive
            // during the call, and m_name stays valid because hideSuggestions() defers the
            // deletion.
            const auto pick = m_onPick;
            pick(m_name);
        }
    }

private:
    QString m_name;
    std::function<void(const QString &)> m_onPick;
};

} // namespace

TagInputField::TagInputField(SubmitCallback onSubmit, double expandedWidth, QWidget *parent)
    : QWidget(parent), m_onSubmit(std::move(onSubmit)), m_width(expandedWidth),
      m_anchor([this] { placeSuggestions(); })
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // One container for the field and both buttons, so that a single opacity effect fades them
    // together.
    m_openPart = new QWidget(this);
    auto *open = new QHBoxLayout(m_openPart);
    open->setContentsMargins(0, 0, 0, 0);
    open->setSpacing(0);
    m_edit = new KitThemed<QLineEdit>([](QLineEdit *edit) {
        const ThemeColors &t = currentTheme();
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0 8px; color: %1; }")
                                .arg(cssColor(t.onSurface)));
    });
    m_edit->setParent(m_openPart);
    m_edit->setPlaceholderText(QStringLiteral("Tag name"));
    m_edit->setFont(textFont(TextStyle::SmallBody));
    m_edit->setFixedWidth(0);
    m_edit->installEventFilter(this);
    open->addWidget(m_edit);
    open->addSpacing(4);
    m_saveButton = new ZavorizIconButton(materialIcon("check"), [this] { submit(); }, 16, m_openPart);
    m_saveButton->setTooltipText(QStringLiteral("Save tag"));
    open->addWidget(m_saveButton);
    open->addSpacing(2);
    m_cancelButton = new ZavorizIconButton(materialIcon("close"), [this] { collapse(); }, 16, m_openPart);
    m_cancelButton->setTooltipText(QStringLiteral("Cancel"));
    open->addWidget(m_cancelButton);
    m_opacity = new QGraphicsOpacityEffect(m_openPart);
    m_opacity->setOpacity(0);
    m_openPart->setGraphicsEffect(m_opacity);
    m_openPart->hide();
    row->addWidget(m_openPart);

    m_addButton = new ZavorizIconButton(materialIcon("add"), [this] { expand(); }, 16, this);
    m_addButton->setTooltipText(QStringLiteral("Add tag"));
    row->addWidget(m_addButton);

    // Only ever played forwards, to open the field; collapse() jumps straight back to 0.
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyAnimation(value.toDouble()); });
    connect(m_edit, &QLineEdit::textChanged, this, &TagInputField::onTextChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &TagInputField::submit);
}

TagInputField::~TagInputField()
{
    // The list goes with the field: its rows call back into this object, and the window would keep
    // them alive.
    m_anchor.stop();
    if (m_suggestionList)
        delete m_suggestionList;
}

void TagInputField::applyAnimation(double value)
{
    // One value drives both effects: at 0.5, a field with an expanded width of 200 is 100 px wide
    // and half opaque.
    m_edit->setFixedWidth(int(value * m_width));
    m_opacity->setOpacity(value);
    // The empty slot of the add button shrinks while the field opens.
    m_addButton->setMaximumWidth(m_expanded ? int((1.0 - value) * m_addButton->sizeHint().width()) : QWIDGETSIZE_MAX);
}

void TagInputField::expand()
{
    if (m_expanded)
        return;
    // Set before the animation starts, because applyAnimation() reads it.
    m_expanded = true;
    m_openPart->show();
    m_addButton->hide();
    m_animation->setDirection(QAbstractAnimation::Forward);
    m_animation->start();
    // Focus comes halfway through the 200 ms opening, unless the field was closed before that.
    QTimer::singleShot(100, this, [this] {
        if (m_expanded)
            m_edit->setFocus(Qt::OtherFocusReason);
    });
}

void TagInputField::collapse()
{
    if (!m_expanded)
        return;
    // The order matters: a running animation would widen the field again, and m_expanded has to be
    // false before the hiding below takes the focus, or eventFilter() would plan another collapse.
    m_animation->stop();
    m_expanded = false;
    // The field and its buttons vanish at once; the add button comes back.
    applyAnimation(0.0);
    m_openPart->hide();
    m_addButton->setMaximumWidth(QWIDGETSIZE_MAX);
    m_addButton->show();
    m_edit->blockSignals(true);
    m_edit->clear();
    m_edit->blockSignals(false);
    hideSuggestions();
}

void TagInputField::submit()
{
    // A name of blanks only is ignored and the field stays open.
    const QString name = m_edit->text().trimmed();
    if (name.isEmpty())
        return;
    // The callback runs last and from a copy, with the field already closed, so that nothing here
    // depends on the field afterwards.
    const SubmitCallback onSubmit = m_onSubmit;
    m_edit->blockSignals(true);
    m_edit->clear();
    m_edit->blockSignals(false);
    collapse();
    if (onSubmit)
        onSubmit(name);
}

void TagInputField::selectSuggestion(const QString &displayName)
{
    // Setting the text runs onTextChanged(), which may open the list again; hence the hiding comes
    // after it. If the field is cancelled within the 50 ms, its text is empty and submit() does
    // nothing.
    m_edit->setText(displayName);
    hideSuggestions();
    QTimer::singleShot(50, this, [this] { submit(); });
}

bool TagInputField::eventFilter(QObject *watched, QEvent *event)
{
    // An open list keeps the field open, since a click into it may take the focus. Otherwise the
    // state is checked again after 100 ms, so a focus that has come back by then cancels the
    // closing.
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_expanded && !isShowingSuggestions()) {
        QTimer::singleShot(100, this, [this] {
            if (m_expanded && !m_edit->hasFocus() && !isShowingSuggestions())
                collapse(); // the typed text is dropped
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TagInputField::onTextChanged(const QString &text)
{
    if (!m_expanded)
        return;
    // Without a controller the field still works, just without suggestions.
    TagController *controller = TagProvider::maybeOf(this);
    if (!controller)
        return;
    m_suggestions = controller->getAbstractTagSuggestions(text);
    if (!m_suggestions.empty() && !text.isEmpty())
        showSuggestions();
    else
        hideSuggestions();
}

void TagInputField::showSuggestions()
{
    // The list is rebuilt for each change of the text rather than updated.
    hideSuggestions();
    QWidget *host = window();
    // The card follows theme switches while it is open, like the kit's own controls.
    auto *card = new KitThemed<QWidget>([](QWidget *w) {
        const ThemeColors &t = currentTheme();
        w->setStyleSheet(QStringLiteral("#tagSuggestions { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(cssColor(t.surface), cssColor(withOpacity(t.outline, 0.3))));
    });
    card->setParent(host);
    card->setObjectName(QStringLiteral("tagSuggestions"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(0);
    for (const AbstractTag &kind : m_suggestions)
        rows->addWidget(new TagSuggestionRow(kind, [this](const QString &name) { selectSuggestion(name); }, list));
    rows->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    // The 2 covers the 1 px margins at top and bottom. Rows adding up to 100 px give a card of
    // 102; from 198 px on it stays at 200 and scrolls.
    const int height = std::min(200, list->sizeHint().height() + 2);
    card->resize(300, height);
    m_suggestionList = card;
    placeSuggestions();
    card->show();
    card->raise();
    m_anchor.watch(m_edit);
}

void TagInputField::placeSuggestions()
{
    if (!m_suggestionList)
        return;
    // Places the card 35 px below the top of the field, converted to the coordinates of the
    // window.
    m_suggestionList->move(m_edit->mapTo(m_suggestionList->parentWidget(), QPoint(0, 35)));
    // A field scrolled out of its page takes its list out of sight with it.
    if (m_anchor.isWatching())
        m_suggestionList->setVisible(!m_edit->visibleRegion().isEmpty());
}

void TagInputField::hideSuggestions()
{
    m_anchor.stop();
    if (m_suggestionList) {
        // Deletion is deferred because this can run inside the mouse handler of one of the list's
        // own rows.
        m_suggestionList->hide();
        m_suggestionList->deleteLater();
    }
    m_suggestionList = nullptr;
}

} // namespace zavoriz

#include "moc_tag_input_field.cpp"
