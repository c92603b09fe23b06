/*
 * Lays out the script editor under a short introduction in a scroll area. The page creates a
 * CustomScriptEditorController as its own child, from the repository and host of the settings
 * controller, and the text field works on that same object. create() is the way in for callers
 * that have no controller at hand.
 */
#include "settings_pages/custom_scripts/views/settings_custom_scripts_page.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/middle_button_auto_scroll.h"
#include "core/abstract_custom_script_repository.h"
#include "settings_pages/custom_scripts/custom_script_editor_controller.h"
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"
#include "settings_pages/custom_scripts/views/custom_script_text_field.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

SettingsCustomScriptsPage::SettingsCustomScriptsPage(SettingsCustomScriptsPageController &page,
                                                     std::function<void()> openHelp, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsCustomScriptsPage"));
    // Made before the view, which takes a reference to it.
    m_editor = new CustomScriptEditorController(page.scriptRepository(), page.editorHost(), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the viewport, which the word-wrapped introduction
    // needs.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    new MiddleButtonAutoScroll(scroll);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto *intro = new QLabel(QStringLiteral("Create, edit, and manage your custom scripts. Scripts can be used to create "
                                            "custom metrics and transformations for your data."),
                             content);
    intro->setWordWrap(true);
    intro->setFont(textFont(TextStyle::MediumBody));
    column->addWidget(intro);
    m_view = new CustomScriptTextField(*m_editor, std::move(openHelp), page.database(), content);
    column->addWidget(m_view);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Started once the view exists, so that the view is in place for whatever the start sets off.
    m_editor->start();
}

// The new page has no parent, so the caller has to take ownership. Callers must also check for
// nullptr before using it.
SettingsCustomScriptsPage *SettingsCustomScriptsPage::create(std::function<void()> openHelp)
{
    auto *page = ServiceRegistry::instance().find<SettingsCustomScriptsPageController>();
    if (!page)
        return nullptr;
    return new SettingsCustomScriptsPage(*page, std::move(openHelp));
}

}  // namespace zavoriz

#include "moc_settings_custom_scripts_page.cpp"
