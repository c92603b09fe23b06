/*
 * Builds a two-tab panel that produces new widgets and passes each to the owner's save callback. A
 * prompt is sent to the assistant asynchronously: the generating state is switched on, the answer
 * is read into widgets, and these are saved one by one, while each handled failure ends in one
 * shared failure method. The classic tab builds a widget at once from the name field and the
 * selected type, or hands over to the import dialog. Enter is caught in two places, because the
 * multi-line prompt field would otherwise consume it. A save may destroy the panel, so the code
 * around the save callbacks avoids touching members afterwards.
 */
#include "home/widget_add/views/home_page_add_widget_panel.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_loading_dots.h"
#include "common_components/views/zavoriz_tabs.h"
#include "common_components/views/zavoriz_text_field.h"
#include "home/import/views/import_widget_dialog.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavoriz {

AddWidgetPanel::AddWidgetPanel(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("AddWidgetPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    // The close button exists only in this header, so without it the panel has no way of its own
    // to call onClose.
    if (m_options.showHeader) {
        auto *header = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Add widget"));
        title->setFont(textFont(TextStyle::MediumTitle));
        header->addWidget(title);
        header->addStretch(1);
        auto *close = new KitButton(KitButton::Kind::Icon, QString(), [this] {
            if (m_options.onClose)
                m_options.onClose();
        });
        close->setObjectName(QStringLiteral("addWidgetPanelClose"));
        close->setGlyph(materialIcon("close"));
        close->setRequestedIconSize(16);
        header->addWidget(close);
        column->addLayout(header);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }

    m_tabs = new ZavorizTabs;
    // "AI Prompt".
    auto *prompt = new QWidget;
    auto *promptColumn = new QVBoxLayout(prompt);
    promptColumn->setContentsMargins(0, 8, 0, 0);
    ZavorizTextFieldOptions promptOptions;
    promptOptions.hint = QStringLiteral("Create from text prompt");
    promptOptions.multiline = true;
    promptOptions.minLines = 8;
    promptOptions.maxLines = 8;
    // Any edit of the prompt takes back the error left by the previous attempt.
    promptOptions.onChanged = [this](const QString &) { setError(QString()); };
    m_prompt = new ZavorizTextField(std::move(promptOptions));
    // The text edit handles Enter itself, so the key would not reach the panel's keyPressEvent();
    // the filter sees it first.
    if (m_prompt->textEdit())
        m_prompt->textEdit()->installEventFilter(this);
    promptColumn->addWidget(m_prompt);
    auto *promptRow = new QHBoxLayout;
    promptRow->addStretch(1);
    promptRow->addWidget(
        new ZavorizHelpIcon(QStringLiteral("AI responses are generated using a language model and may not be "
                                           "accurate. Please verify any generated content.")));
    // Page 0 is the button and page 1 the loading dots; setGenerating() selects them by these
    // indexes, so the order of the two addWidget() calls matters.
    m_generateSlot = new QStackedWidget;
    m_generate = new ZavorizButton(QStringLiteral("Generate"), [this] { promptForNewWidget(); });
    m_generate->setGlyph(materialIcon("auto_awesome"));
    m_generateSlot->addWidget(m_generate);
    auto *dots = new QWidget;
    auto *dotsRow = new QHBoxLayout(dots);
    dotsRow->setContentsMargins(0, 0, 0, 0);
    dotsRow->addWidget(new ZavorizLoadingDots, 0, Qt::AlignCenter);
    dots->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // the dots take the button's room
    m_generateSlot->addWidget(dots);
    // The slot takes the button's size, which follows the window (desktop or mobile height);
    // sized once here, before the panel is in a window, it kept the mobile height everywhere.
    m_generateSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    promptRow->addWidget(m_generateSlot);
    promptColumn->addLayout(promptRow);
    promptColumn->addStretch(1);
    m_tabs->addTab(QStringLiteral("AI Prompt"), prompt);

    // "Classic".
    auto *classic = new QWidget;
    auto *classicColumn = new QVBoxLayout(classic);
    classicColumn->setContentsMargins(0, 8, 0, 0);
    classicColumn->setSpacing(12);
    ZavorizTextFieldOptions nameOptions;
    nameOptions.label = QStringLiteral("Name");
    nameOptions.width = 340;
    // Enter in the field reaches the panel's key handler, which saves the widget once.
    m_name = new ZavorizDenseTextField(std::move(nameOptions));
    classicColumn->addWidget(m_name);
    // The items carry the enum values as ints, which the label and change callbacks cast back. The
    // dropdown starts from m_selectedType and writes each choice back to it, so saving reads the
    // member and not the control.
    ZavorizDropdownButton::Options type;
    for (ZavorizWidgetType t : addableWidgetTypes())
        type.items << QVariant(int(t));
    type.itemLabel = [](const QVariant &item) {
        return widgetTypeDisplayName(ZavorizWidgetType(item.toInt()));
    };
    type.value = QVariant(int(m_selectedType));
    type.label = QStringLiteral("Type");
    type.placeholder = QStringLiteral("Select type");
    type.width = 340;
    type.onChanged = [this](const QVariant &item) { m_selectedType = ZavorizWidgetType(item.toInt()); };
    m_type = new ZavorizDropdownButton(std::move(type));
    classicColumn->addWidget(m_type);
    auto *classicRow = new QHBoxLayout;
    classicRow->addWidget(new KitButton(KitButton::Kind::Outlined, QStringLiteral("Import widget"),
                                        [this] { showImportWidgetDialog(); }));
    classicRow->addStretch(1);
    classicRow->addWidget(new ZavorizButton(QStringLiteral("Save"), [this] { saveNewWidget(); }));
    classicColumn->addLayout(classicRow);
    classicColumn->addStretch(1);
    m_tabs->addTab(QStringLiteral("Classic"), classic);
    // Index 1 is the classic tab because it is added second. keyPressEvent() relies on the same
    // number, so a new tab placed before it has to change both.
    connect(m_tabs, &ZavorizTabs::currentChanged, this, [this](int index) {
        if (index == 1 && m_name->lineEdit())
            m_name->lineEdit()->setFocus();
    });
    column->addWidget(m_tabs, 1);
}

// Sets the flag that a running save loop in promptForNewWidget() shares through its own pointer,
// which stays readable after the members are gone.
AddWidgetPanel::~AddWidgetPanel()
{
    *m_alive = false;
}

// Writes the member and the dropdown, so both agree without relying on the dropdown to report a
// change made from code.
void AddWidgetPanel::setSelectedType(ZavorizWidgetType type)
{
    m_selectedType = type;
    m_type->setValue(QVariant(int(type)));
}

void AddWidgetPanel::promptForNewWidget()
{
    if (m_generating)
        return; // one prompt at a time
    // Switched on before anything can fail, since failPrompt() is what switches it off again on
    // each early exit.
    setGenerating(true);
    setError(QString());
    if (!m_options.askForWidgets) {
        failPrompt(QStringLiteral("The assistant is not available"));
        return;
    }
    QFuture<std::vector<QuestionResponse>> asked;
    // The call can throw before it returns a future; that case ends in the same failure handling
    // as a future that fails later.
    try {
        asked = m_options.askForWidgets(m_prompt->text());
    } catch (const std::exception &failure) {
        failPrompt(QString::fromUtf8(failure.what()));
        return;
    }
    using Answers = std::optional<std::vector<QuestionResponse>>;
    // Answers are wrapped in an optional and a failed call becomes an empty optional, so the
    // continuation runs either way. It can then tell a failed call (no value) from a successful
    // one with an empty list.
    QFuture<Answers> settled = recoverFailure(
        andThen(asked, [](std::vector<QuestionResponse> answers) { return Answers(std::move(answers)); }),
        [] { return Answers(); });
    whenDone(settled, this, [this](const std::optional<std::vector<QuestionResponse>> &answers) {
        try {
            // The throws in this block lead to the catch below, which gives a failed call, a
            // missing answer and an unreadable widget the same treatment.
            if (!answers)
                throw std::runtime_error("The assistant call failed");
            if (answers->empty())
                throw std::runtime_error("The assistant gave no answer");
            // The new answer is the last in the list. All its widgets are read before the first is
            // saved, so one unreadable map means that none is added.
            const std::vector<ZavorizWidget> widgets = widgetsFromAnswer(answers->back());
            // Cleared only once the answer has been read, so a failure before this point leaves
            // the text for another try.
            m_prompt->setText(QString());
            // A copy held on the stack: if a save destroys the panel, m_alive itself can no longer
            // be read.
            const std::shared_ptr<bool> alive = m_alive;
            for (const ZavorizWidget &widget : widgets) {
                if (m_options.onSave)
                    m_options.onSave(widget);
                // Tested after each save, before the loop or setGenerating() uses a member again.
                // With two widgets and an owner that destroys the panel during the first save, the
                // loop ends after one.
                if (!*alive)
                    return; // the owner closed the panel
            }
            setGenerating(false);
        } catch (const std::exception &failure) {
            failPrompt(QString::fromUtf8(failure.what()));
        }
    });
}

// The reason goes to the log only, while the user sees a fixed text. Leaving the generating state
// brings the button back, so the prompt can be sent again.
void AddWidgetPanel::failPrompt(const QString &reason)
{
    getLogger(QStringLiteral("AddWidgetPanel")).error(QStringLiteral("Error creating widget: ") + reason);
    setGenerating(false);
    setError(QStringLiteral("Failed to generate widget"));
}

void AddWidgetPanel::saveNewWidget()
{
    // The widget is built before the field is emptied, and the save comes last because it may
    // destroy the panel. The name is taken as typed, even when empty.
    const ZavorizWidget widget = newClassicWidget(m_name->text(), m_selectedType);
    m_name->setText(QString());
    if (m_options.onSave)
        m_options.onSave(widget);
}

void AddWidgetPanel::showImportWidgetDialog()
{
    // The import gets a copy of the callback instead of the panel, so it can still save after the
    // panel is gone.
    const auto save = m_options.onSave;
    const auto importWidget = [save](const ZavorizWidget &widget) {
        if (save)
            save(widget);
    };
    // On a mobile-size window the import is a page of its own, which closes itself after the
    // import (the panel's own page is closed by its save).
    if (isMobileSize(this) && ZavorizPageStack::current()) {
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->setContentsMargins(16, 12, 16, 16);
        // The stack is looked up again when the import closes, as it may have changed or gone
        // since the page was opened.
        pageColumn->addWidget(new ImportWidgetDialog(importWidget, [] {
            if (ZavorizPageStack *stack = ZavorizPageStack::current())
                stack->pop();
        }));
        pageColumn->addStretch(1);
        MobileNavigationHelper::to(page, QStringLiteral("Import Widget"));
        return;
    }
    ImportWidgetDialog::show(this, importWidget);
}

void AddWidgetPanel::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that holding Enter does not save one widget after another.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        if (m_tabs->currentIndex() == 1)
            saveNewWidget();
        else
            promptForNewWidget();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Enter in the prompt sends it (the multi-line field would start a new line).
bool AddWidgetPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            // Returning true keeps the key from the field, so no line break is added. Shift+Enter
            // does not get here and still starts a new line.
            promptForNewWidget();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AddWidgetPanel::setGenerating(bool generating)
{
    m_generating = generating;
    // The flag and the visible page change together, so the dots show exactly while further
    // prompts are refused.
    m_generateSlot->setCurrentIndex(generating ? 1 : 0);
}

void AddWidgetPanel::setError(const QString &error)
{
    // Each edit of the prompt calls this with an empty text; the comparison leaves the field alone
    // when nothing changes.
    if (error == m_error)
        return;
    m_error = error;
    m_prompt->setErrorText(error);
}

} // namespace zavoriz

#include "moc_home_page_add_widget_panel.cpp"
