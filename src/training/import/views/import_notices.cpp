#include "training/import/views/import_notices.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "training/import/manual_import_controller.h"
#include "training/import/views/import_result_dialog.h"

#include <QPointer>

namespace zavoriz {

namespace {

SnackbarType snackbarType(ImportNotice::Kind kind)
{
    switch (kind) {
    case ImportNotice::Kind::Success: return SnackbarType::Success;
    case ImportNotice::Kind::Error: return SnackbarType::Error;
    case ImportNotice::Kind::Info:
    case ImportNotice::Kind::Summary:
        return SnackbarType::Info;
    }
    return SnackbarType::Info;
}

}  // namespace

void showImportNoticesOf(ManualImportController &import, QWidget *window)
{
    QPointer<ManualImportController> controller(&import);
    QObject::connect(&import, &ManualImportController::noticeAdded, window, [controller, window](int index) {
        if (!controller || index < 0 || index >= controller->notices().size())
            return;
        const ImportNotice &notice = controller->notices()[index];
        if (notice.kind == ImportNotice::Kind::Summary && notice.summary) {
            // Several files: one result. The toast of the start gives way to the counts; when a file
            // has something to say (refused, skipped, kept, replacing, recovered), the result stays
            // in a dialog until the athlete closes it.
            showZavorizSnackbar(window, notice.title, notice.text, SnackbarType::Info);
            if (!notice.summary->files.empty())
                showImportResult(window, *notice.summary);
            return;
        }
        QWidget *action = nullptr;
        if (!notice.actionLabel.isEmpty() && notice.session) {
            auto *button = new ZavorizTextButton(notice.actionLabel, [controller, index, id = notice.session->id] {
                // The notices list only grows while the app runs; check it is still this one.
                if (controller && index < controller->notices().size() && controller->notices()[index].session &&
                    controller->notices()[index].session->id == id)
                    controller->viewSession(index);
            });
            button->setObjectName(QStringLiteral("importNoticeAction"));
            action = button;
        }
        showZavorizSnackbar(window, notice.title, notice.text, snackbarType(notice.kind), action);
    });
}

}  // namespace zavoriz
