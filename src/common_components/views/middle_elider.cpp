/*
 * Fits a label's text to its width by eliding the middle, again at each resize or font change. The
 * full text is kept here, so a wider label gets its letters back.
 */
#include "common_components/views/middle_elider.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace zavoriz {

MiddleElider::MiddleElider(QLabel *label, QString text, Decorate decorate)
    : QObject(label), m_label(label), m_text(std::move(text)), m_decorate(std::move(decorate))
{
    label->installEventFilter(this);
    refresh();
}

void MiddleElider::setText(QString text)
{
    m_text = std::move(text);
    refresh();
}

void MiddleElider::refresh()
{
    const QString shown =
        QFontMetrics(m_label->font()).elidedText(m_text, Qt::ElideMiddle, m_label->contentsRect().width());
    const QString labelText = m_decorate ? m_decorate(shown) : shown;
    // Setting the same text again would cause needless layout work.
    if (labelText != m_label->text())
        m_label->setText(labelText);
}

bool MiddleElider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        refresh();
    // The label still handles the event itself.
    return false;
}

} // namespace zavoriz
