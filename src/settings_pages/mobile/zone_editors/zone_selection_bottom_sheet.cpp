/*
 * Wraps a zone editor in a bottom sheet and turns the outcome of a save into the result of the
 * dialog. The static show builds the sheet and returns a future tied to the dialog's; save runs
 * the caller's action and, on success, finishes the enclosing dialog, which completes that future.
 * m_saving spans the time between and blocks a second save.
 */
#include "settings_pages/mobile/zone_editors/zone_selection_bottom_sheet.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "utils/future_outcome.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

QFuture<std::optional<bool>> ZoneSelectionBottomSheet::show(QWidget *context, QWidget *editor, SaveAction onSave,
                                                             const QString &title)
{
    auto *sheet = new ZoneSelectionBottomSheet(editor, std::move(onSave), title);
    ZavorizDialogOptions options;
    options.useBottomSheet = true;
    // A window 800 high allows a sheet of 720.
    options.maxHeight = int(context->window()->height() * 0.9);
    // Tests that there is a result, not what it holds; save is what supplies one, with true.
    return andThen(ZavorizDialog::show(sheet, context, options), [](const ZavorizDialog::Result &result) {
        return result ? std::optional<bool>(true) : std::nullopt;
    });
}

ZoneSelectionBottomSheet::ZoneSelectionBottomSheet(QWidget *editor, SaveAction onSave, const QString &title,
                                                   QWidget *parent)
    : QWidget(parent), m_editor(editor), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("ZoneSelectionBottomSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    m_title = new QLabel(title);
    header->addWidget(m_title, 1);
    m_save = new ZavorizIconButton(materialIcon("save"), [this] { save(); }, 20);
    m_save->setTooltipText(QStringLiteral("Save"));
    header->addWidget(m_save);
    layout->addLayout(header);
    // The sheet becomes the editor's parent and so deletes it with itself.
    editor->setParent(this);
    layout->addWidget(editor, 1);
    refreshKitStyle();
}

void ZoneSelectionBottomSheet::save()
{
    if (m_saving || !m_onSave)
        return;
    setSaving(true);
    QFuture<void> saved;
    // An action that throws before returning its future is turned into a failed future, so both
    // kinds of failure reach the one handler below.
    try {
        saved = m_onSave();
    } catch (const std::exception &e) {
        saved = QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(e.what())));
    }
    whenDone(settle(saved), this, [this](const Outcome<void> &outcome) {
        // Comes first so that the button works again after a failure.
        setSaving(false);
        if (outcome.ok()) {
            // The sheet keeps no pointer to its dialog and looks for it among its ancestors;
            // placed elsewhere, it saves but closes nothing.
            for (QWidget *w = parentWidget(); w; w = w->parentWidget())
                if (auto *dialog = qobject_cast<ZavorizDialog *>(w)) {
                    dialog->finish(QVariant(true));
                    return;
                }
            return;
        }
        showZavorizErrorSnackbar(this, QStringLiteral("Error saving: ") + outcome.error, QString());
    });
}

void ZoneSelectionBottomSheet::setSaving(bool saving)
{
    m_saving = saving;
    // Disabled, with another icon, until the save ends: a second tap starts nothing.
    m_save->setEnabledFlag(!saving);
    m_save->setGlyph(materialIcon(saving ? "sync" : "save"));
}

void ZoneSelectionBottomSheet::refreshKitStyle()
{
    m_title->setFont(textFont(TextStyle::MediumTitle, 0, 600));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().onSurface)));
}

} // namespace zavoriz

#include "moc_zone_selection_bottom_sheet.cpp"
