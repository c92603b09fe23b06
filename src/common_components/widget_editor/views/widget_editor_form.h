#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget_time_range.h"
#include "utils/enum_names.h"

#include <QFuture>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>

class QVBoxLayout;

namespace zavoriz {

// The frame of the dashboard widget editors: a vertically scrollable column at most 600
// logical pixels wide with 16 pixels after each block. UI thread.
class WidgetEditorForm final : public QScrollArea, public KitControl {
    Q_OBJECT
public:
    explicit WidgetEditorForm(QWidget *parent = nullptr);

    void addBlock(QWidget *block);
    // The finished column (for tests that look for rows).
    QWidget *column() const { return m_column; }
    // The page's surface colour behind the blocks.
    void refreshKitStyle() override;

private:
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

// The "Filters" section: the filter editor over `filters`; every new list goes to `onChanged`.
// `valueSuggestions` gives a field's known values (none: no value suggestions).
QWidget *filtersSection(const ZavorizFilters &filters, std::function<void(const ZavorizFilters &)> onChanged,
                        std::function<QFuture<QStringList>(const QString &field)> valueSuggestions = {});
// The "Time Range" section: the widget time-range picker over `range`; every new range goes to
// `onChanged`.
QWidget *timeRangeSection(const ZavorizWidgetTimeRange &range, std::function<void(const ZavorizWidgetTimeRange &)> onChanged);

// A settings row at least 44 logical pixels high at the section's inset: `label` at the leading
// side and `control` at the trailing one, or `control` alone filling the row.
QWidget *editorRow(const QString &label, QWidget *control);

// A dropdown over every value of an enumeration, each shown by its name, with `selected` chosen;
// the items are the values' indexes (E(item.toInt())).
template <typename E>
ZavorizDropdownButton::Options enumDropdownOptions(E selected, const QString &label, const QString &placeholder)
{
    ZavorizDropdownButton::Options o;
    for (size_t i = 0; i < EnumNames<E>::names.size(); ++i)
        o.items << QVariant(int(i));
    o.itemLabel = [](const QVariant &item) { return QString::fromLatin1(EnumNames<E>::names[size_t(item.toInt())]); };
    o.value = QVariant(int(selected));
    o.label = label;
    o.placeholder = placeholder;
    o.width = 260;
    return o;
}

}  // namespace zavoriz
