/*
 * Shows a start and an end date, each with a button to pick and one to clear, and reports edits
 * through a callback. An edit never changes the stored range or the shown dates: the callback gets
 * both ends, the edited one and the other as it was, and the owner shows the outcome with a new
 * editor. The callback is called without a check, so it must not be empty.
 */
#include "integrations/views/sync_range_editor.h"

#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "integrations/views/integration_page_parts.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

SyncRangeEditor::SyncRangeEditor(const SyncDateRange &range, Changed onChanged, QWidget *parent)
    : QWidget(parent), m_range(range), m_onChanged(std::move(onChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(row(QStringLiteral("Start"), true));
    column->addWidget(row(QStringLiteral("End"), false));
}

// The picked day takes over the old time of day: with a start of 5 March 08:30, picking 10 March
// reports 10 March 08:30 and the unchanged end.
void SyncRangeEditor::pickStart(const QDate &date)
{
    m_onChanged(QDateTime(date, m_range.start.time()), m_range.end);
}

void SyncRangeEditor::pickEnd(const QDate &date)
{
    m_onChanged(m_range.start, QDateTime(date, m_range.end.time()));
}

// Reports no start, while m_range still holds the old one; which date stands in for it is for the
// owner to decide.
void SyncRangeEditor::clearStart()
{
    m_onChanged(std::nullopt, m_range.end);
}

void SyncRangeEditor::clearEnd()
{
    m_onChanged(m_range.start, std::nullopt);
}

// Builds either row; the start flag picks the shown date, the object names and the actions. The
// button callbacks capture it by value because they outlive this call.
QWidget *SyncRangeEditor::row(const QString &label, bool start)
{
    auto *box = new QWidget(this);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel *name = pageText(label, TextStyle::MediumLabel, PageTextTone::Normal, box);
    // The same fixed width in both rows lines up the date buttons under each other.
    name->setFixedWidth(48);
    line->addWidget(name);
    const QDateTime shown = start ? m_range.start : m_range.end;
    // Just the date is shown, as in 2024-03-10, although the range keeps a time as well.
    auto *date = new ZavorizOutlinedIconButton(materialIcon("calendar_today"), shown.date().toString(Qt::ISODate),
                                               [this, start] { choose(start); }, box);
    date->setObjectName(start ? QStringLiteral("rangeStart") : QStringLiteral("rangeEnd"));
    line->addWidget(date);
    auto *clear = new ZavorizIconButton(materialIcon("close"), [this, start] { start ? clearStart() : clearEnd(); }, 16, box);
    clear->setTooltipText(start ? QStringLiteral("Clear start (28 days back)") : QStringLiteral("Clear end (now)"));
    clear->setObjectName(start ? QStringLiteral("clearStart") : QStringLiteral("clearEnd"));
    line->addWidget(clear);
    line->addStretch(1);
    return box;
}

// Opens the picker on the date now shown, limited to 1 January 2000 up to one year from today.
void SyncRangeEditor::choose(bool start)
{
    const QDate shown = (start ? m_range.start : m_range.end).date();
    whenDone(ZavorizDatePickers::showDatePicker(this, shown, QDate(2000, 1, 1), QDate::currentDate().addYears(1)), this,
             [this, start](const std::optional<QDate> &picked) {
                 // Leaving the picker without a date reports nothing, which differs from clearing
                 // an end: that reports an empty value.
                 if (!picked)
                     return;
                 start ? pickStart(*picked) : pickEnd(*picked);
             });
}

}  // namespace zavoriz

#include "moc_sync_range_editor.cpp"
