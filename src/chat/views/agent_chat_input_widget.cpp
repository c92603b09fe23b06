#include "chat/views/agent_chat_page.h"

#include "chat/views/chat_view_support.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVariantAnimation>

#include <algorithm>

// The input row of the chat (AgentChatInputWidget).

namespace zavoriz {

namespace {

KitButton *roundButton(QChar glyph, const QString &tooltip, PressHandler onPressed)
{
    auto *button = new ZavorizIconButton(glyph, std::move(onPressed), 18);
    button->setTooltipText(tooltip);
    button->setBorderless(true);
    button->setCircular(true);
    return button;
}

constexpr int buttonSizeMs = 200;

QVariantAnimation *widthAnimation(QWidget *target, QObject *parent)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(buttonSizeMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, target,
                     [target](const QVariant &value) { target->setMaximumWidth(value.toInt()); });
    // At the end the widget is shown at its full width, or hidden: the row is laid out as it
    // would be without the animation.
    QObject::connect(animation, &QVariantAnimation::finished, target, [target, animation] {
        if (animation->endValue().toInt() == 0)
            target->hide();
        target->setMaximumWidth(QWIDGETSIZE_MAX);
    });
    return animation;
}

// Shows or hides a widget of the row, growing it from no width or shrinking it to none while the
// row is on screen.
void setShownAnimated(QWidget *target, QVariantAnimation *animation, bool shown)
{
    const bool running = animation->state() == QAbstractAnimation::Running;
    const bool showing = running ? animation->endValue().toInt() != 0 : !target->isHidden();
    if (showing == shown)
        return;
    animation->stop();
    if (!target->parentWidget() || !target->parentWidget()->isVisible()) {
        target->setMaximumWidth(QWIDGETSIZE_MAX);
        target->setVisible(shown);
        return;
    }
    const int from = target->isHidden() ? 0 : target->width();
    if (target->isHidden()) {
        target->setMaximumWidth(0);
        target->show();
    }
    animation->setStartValue(from);
    animation->setEndValue(shown ? std::max(1, target->sizeHint().width()) : 0);
    animation->start();
}

} // namespace

AgentChatInputWidget::AgentChatInputWidget(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    ZavorizTextFieldOptions field;
    field.hint = m_options.hintText;
    field.multiline = true;
    field.minLines = 1;
    field.maxLines = 4;
    m_field = new ZavorizTextField(field);
    m_field->setObjectName(QStringLiteral("chatInput"));
    row->addWidget(m_field, 1);
    m_cancel = roundButton(materialIcon("stop"), QStringLiteral("Cancel request"), [this] {
        if (m_options.onCancel)
            m_options.onCancel();
    });
    m_cancel->setObjectName(QStringLiteral("cancelRequest"));
    row->addWidget(m_cancel);
    // The send button and the spinner that takes its place while loading share one place, which
    // appears and disappears as one.
    m_sendSlot = new QWidget;
    m_sendSlot->setObjectName(QStringLiteral("sendSlot"));
    auto *slot = new QHBoxLayout(m_sendSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    m_send = roundButton(materialIcon("arrow_upward"), QStringLiteral("Send message"), [this] { submit(); });
    m_send->setObjectName(QStringLiteral("sendMessage"));
    slot->addWidget(m_send);
    m_spinner = new ZavorizProgressSpinner(16, 2);
    m_spinner->setToolTip(QStringLiteral("Send message"));
    slot->addWidget(m_spinner);
    row->addWidget(m_sendSlot);
    m_cancelSize = widthAnimation(m_cancel, this);
    m_sendSlotSize = widthAnimation(m_sendSlot, this);
    editor()->installEventFilter(this);
    connect(editor(), &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    applyHintFont();
    refresh();
}

QPlainTextEdit *AgentChatInputWidget::editor() const
{
    return m_field->textEdit();
}

void AgentChatInputWidget::setOptions(Options options)
{
    m_options = std::move(options);
    refresh();
}

bool AgentChatInputWidget::isSpinnerShown() const
{
    return !m_spinner->isHidden();
}

void AgentChatInputWidget::refresh()
{
    const bool accepts = m_options.isEnabled && !m_options.isLoading;
    editor()->setReadOnly(!accepts);
    editor()->setPlaceholderText(m_options.hintText);
    const bool hasText = !editor()->toPlainText().trimmed().isEmpty();
    setShownAnimated(m_cancel, m_cancelSize, m_options.isLoading && bool(m_options.onCancel));
    m_cancel->setBackgroundColor(currentTheme().error);
    m_cancel->setCustomIconColor(QColor(Qt::white));
    const bool showSend = hasText || m_options.isLoading;
    m_send->setVisible(!m_options.isLoading);
    m_spinner->setVisible(m_options.isLoading);
    setShownAnimated(m_sendSlot, m_sendSlotSize, showSend);
    const bool canSend = accepts && hasText;
    m_send->setEnabledFlag(canSend);
    m_send->setBackgroundColor(canSend ? currentTheme().primary
                                       : withOpacity(currentTheme().onSurface, 0.12));
    m_send->setCustomIconColor(canSend ? currentTheme().onPrimary
                                       : withOpacity(currentTheme().onSurface, 0.4));
}

void AgentChatInputWidget::submit()
{
    const QString text = editor()->toPlainText().trimmed();
    if (text.isEmpty() || !m_options.isEnabled || m_options.isLoading)
        return;
    editor()->clear();
    if (m_options.onSendMessage)
        m_options.onSendMessage(text);
}

void AgentChatInputWidget::applyHintFont()
{
    // The hint is drawn with the viewport's font, the typed text with the document's: the hint
    // takes the field's font in its light weight (12 pixels on a desktop-size window, 14 on a
    // mobile-size one, as the field's text), and follows it when the kit changes it.
    QFont hint = editor()->font();
    hint.setWeight(QFont::Light);
    if (editor()->viewport()->font() != hint)
        editor()->viewport()->setFont(hint);
}

bool AgentChatInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor() && event->type() == QEvent::FontChange)
        applyHintFont();
    if (watched == editor() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavoriz
