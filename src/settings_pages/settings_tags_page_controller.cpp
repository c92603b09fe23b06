/*
 * Keeps the open tag form as a pair of values that set writes together, so that listeners of
 * formChanged never see a half-made change; setting the same pair again sends no signal.
 */
#include "settings_pages/settings_tags_page_controller.h"

namespace zavoriz {

void SettingsTagsPageController::startEditing(const AbstractTag &tag)
{
    set(tag, false);
}

void SettingsTagsPageController::startAdding()
{
    set(std::nullopt, true);
}

void SettingsTagsPageController::cancelEditing()
{
    set(std::nullopt, false);
}

void SettingsTagsPageController::set(std::optional<AbstractTag> edited, bool adding)
{
    if (edited == m_editedTag && adding == m_adding)
        return;
    m_editedTag = std::move(edited);
    m_adding = adding;
    emit formChanged();
}

} // namespace zavoriz

#include "moc_settings_tags_page_controller.cpp"
