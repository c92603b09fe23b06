#include "common_components/widget_editor/views/widget_editor_form.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "filter/views/filter_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

WidgetEditorForm::WidgetEditorForm(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A column wider than the space (the filter field is 400 wide) scrolls rather than being cut off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_column = new QWidget;
    m_column->setMaximumWidth(600);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    m_layout->addStretch(1);
    setWidget(m_column);
    refreshKitStyle();
}

void WidgetEditorForm::refreshKitStyle()
{
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, currentTheme().surface);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    m_column->setAutoFillBackground(false);
}

void WidgetEditorForm::addBlock(QWidget *block)
{
    m_layout->insertWidget(m_layout->count() - 1, block);
}

QWidget *editorRow(const QString &label, QWidget *control)
{
    // A settings row, so its text and control keep the section's inset like every other row of
    // the editors: a labelled row has its control on the trailing side, an unlabelled one is
    // filled by its control.
    if (label.isEmpty())
        return new IosFormRow(QString(), control);
    // The label wraps, so a long one ("Use session types for coloring") leaves the control in
    // the narrow edit panel instead of pushing it past the edge.
    auto *text = new QLabel(label);
    text->setFont(textFont(TextStyle::MediumBody));
    text->setWordWrap(true);
    text->setMinimumHeight(28); // the row's 44 less its 8 above and below
    return new IosFormRow(QString(), text, control);
}

QWidget *filtersSection(const ZavorizFilters &filters, std::function<void(const ZavorizFilters &)> onChanged,
                        std::function<QFuture<QStringList>(const QString &field)> valueSuggestions)
{
    FilterInput::Options options;
    options.initialFilters = filters;
    options.onChanged = std::move(onChanged);
    options.valueSuggestions = std::move(valueSuggestions);
    auto *input = new FilterInput(std::move(options));
    input->setObjectName(QStringLiteral("widgetEditorFilters"));
    return new IosSettingsSection(QStringLiteral("Filters"), {new IosFormRow(QString(), input)});
}

QWidget *timeRangeSection(const ZavorizWidgetTimeRange &range, std::function<void(const ZavorizWidgetTimeRange &)> onChanged)
{
    ZavorizWidgetTimeRangePicker::Options options;
    options.timeRange = range;
    options.onChanged = std::move(onChanged);
    auto *picker = new ZavorizWidgetTimeRangePicker(std::move(options));
    picker->setObjectName(QStringLiteral("widgetEditorTimeRange"));
    return new IosSettingsSection(QStringLiteral("Time Range"), {new IosFormRow(QString(), picker)});
}

}  // namespace zavoriz

#include "moc_widget_editor_form.cpp"
