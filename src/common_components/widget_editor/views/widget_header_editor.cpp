#include "common_components/widget_editor/views/widget_header_editor.h"

#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/views/details_page_parts.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/widget_edit_saves.h"

#include <QEasingCurve>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zavoriz {

WidgetHeaderEditor::WidgetHeaderEditor(AbstractZavorizWidgetController *controller, ZavorizWidget widget,
                                       ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_widget(std::move(widget)), m_registry(registry)
{
    setObjectName(QStringLiteral("widgetHeaderEditor"));
    const bool hidden = m_controller ? m_controller->widget().hideHeader : m_widget.hideHeader;
    m_showTitleField = !hidden;

    m_titleRow = new QWidget;
    auto *rowLayout = new QVBoxLayout(m_titleRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_titleField = new ZavorizTextFieldWithSave(
        m_widget.name, [this](const QString &text) { saveTitle(text); }, QStringLiteral("Title"),
        QStringLiteral("Title"), ZavorizTextFieldType::Text);
    // The rows are settings rows and the section keeps its usual inset, so the title field and
    // the checkbox line up with the rows of the sections under the header.
    rowLayout->addWidget(editorRow({}, m_titleField));

    m_showTitle = new ZavorizCheckbox(
        !hidden, [this](bool ticked) { saveHideHeader(!ticked); }, QStringLiteral("Show title"));

    auto *section =
        new IosSettingsSection(QStringLiteral("Header"), {m_titleRow, editorRow({}, m_showTitle)});
    // The kit's thin line: a plain QFrame line is drawn in the text colour, a heavy black (or
    // white) bar under the section.
    QWidget *divider = detailsSectionDivider(nullptr, 0);
    divider->setObjectName(QStringLiteral("headerDivider"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(section);
    layout->addSpacing(8);
    layout->addWidget(divider);

    m_rowAnimation = new QVariantAnimation(this);
    m_rowAnimation->setDuration(300);
    m_rowAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_rowAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_titleRow->setMaximumHeight(v.toInt()); });
    connect(m_rowAnimation, &QVariantAnimation::finished, this, [this] {
        m_titleRow->setVisible(m_showTitleField);
        m_titleRow->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    showTitleRow(m_showTitleField, false);
    if (m_controller)
        connect(m_controller, &AbstractZavorizWidgetController::widgetChanged, this,
                &WidgetHeaderEditor::followController);
}

void WidgetHeaderEditor::saveTitle(const QString &title)
{
    saveWidgetEdit(
        m_registry, m_widget, [&](ZavorizWidget &w) { w.name = title; }, m_controller);
    // The field compares later typing with the title just stored, not the one it opened with.
    m_titleField->setInitialValue(title);
}

void WidgetHeaderEditor::saveHideHeader(bool hide)
{
    m_showTitleField = !hide;
    m_showTitle->setState(!hide);
    showTitleRow(m_showTitleField, true);
    saveWidgetEdit(
        m_registry, m_widget, [&](ZavorizWidget &w) { w.hideHeader = hide; }, m_controller);
}

// The section's line between the title row and the checkbox: it goes with the title row, so
// that a hidden title leaves no line over the checkbox at the section's top edge.
QWidget *WidgetHeaderEditor::titleRowSeparator() const
{
    QLayout *rows = m_titleRow->parentWidget() ? m_titleRow->parentWidget()->layout() : nullptr;
    const int at = rows ? rows->indexOf(m_titleRow) : -1;
    QLayoutItem *next = at >= 0 ? rows->itemAt(at + 1) : nullptr;
    return next ? next->widget() : nullptr;
}

void WidgetHeaderEditor::showTitleRow(bool shown, bool animated)
{
    m_rowAnimation->stop();
    if (QWidget *separator = titleRowSeparator())
        separator->setVisible(shown);
    if (!animated || !isVisible()) {
        m_titleRow->setVisible(shown);
        m_titleRow->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const int full = m_titleRow->sizeHint().height();
    m_titleRow->setVisible(true);
    m_rowAnimation->setStartValue(shown ? 0 : full);
    m_rowAnimation->setEndValue(shown ? full : 0);
    m_rowAnimation->start();
}

// The box follows the controller's record (another editor, the assistant).
void WidgetHeaderEditor::followController()
{
    if (!m_controller)
        return;
    const bool ticked = !m_controller->widget().hideHeader;
    if (m_showTitle->state() == ticked)
        return;
    m_showTitle->setState(ticked);
    m_showTitleField = ticked;
    showTitleRow(ticked, true);
}

} // namespace zavoriz

#include "moc_widget_header_editor.cpp"
