// The manual import's notices as the main window shows them: one toast per notice in the
// window's toaster, the success toast with its "View Session" button.

#include "training/import/views/import_notices.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "platform/file_dialogs.h"
#include "support/test_support.h"
#include "training/import/manual_import_controller.h"
#include "training/import/views/qt_file_dialogs.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

class AnsweringFileDialogs final : public FileDialogs {
public:
    std::optional<QStringList> answer;
    std::optional<QStringList> pickFiles(const QString &, const QStringList &, bool) override { return answer; }
};

class ImportNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1000, 800);
        window.show();
        showImportNoticesOf(controller, &window);
    }
    static QString fixture(const char *name) { return testing::fixturePath(QString::fromLatin1(name)); }
    // Runs an import of the files through the dialog and waits for its end.
    void import(const QStringList &files)
    {
        dialogs.answer = files;
        QFuture<void> done = controller.manualImportTrainingSession();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished() && !controller.isImporting(); }, 20000));
    }

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    AnsweringFileDialogs dialogs;
    ManualImportController controller{db, dialogs};
    QWidget window;
};

TEST_F(ImportNotices, EveryFileOfAnImportGetsAToastOfItsOwn)
{
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    import({fixture("fit/misfit_ride.fit"), fixture("tcx/other_prefix_extensions.tcx"), fixture("tcx/two_laps_ns3.tcx"),
            fixture("tcx/malformed.tcx")});
    QStringList titles;
    for (const QList<QVariant> &toast : toasts)
        titles << toast[0].toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Importing"), QStringLiteral("Imported"), QStringLiteral("Imported"),
                                   QStringLiteral("Already stored"), QStringLiteral("Import failed")}));
    // The last one stays on screen: the failure, naming its file.
    EXPECT_TRUE(toaster->isShowingToast());
    EXPECT_EQ(toaster->title(), QStringLiteral("Import failed"));
    EXPECT_TRUE(toaster->description().startsWith(QStringLiteral("malformed.tcx: ")));
    testing::saveScreenshot(window, QStringLiteral("import_notice_failed"));
}

TEST_F(ImportNotices, TheSuccessToastsViewSessionOpensTheImportedSession)
{
    QSignalSpy opened(&controller, &ManualImportController::openSessionRequested);
    import({fixture("tcx/other_prefix_extensions.tcx")});
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    EXPECT_EQ(toaster->title(), QStringLiteral("Imported"));
    EXPECT_EQ(toaster->description(), QStringLiteral("Session imported successfully"));
    auto *view = qobject_cast<KitButton *>(toaster->actionWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), QStringLiteral("View Session"));
    EXPECT_TRUE(view->isVisible());
    testing::saveScreenshot(window, QStringLiteral("import_notice_imported"));
    QTest::mouseClick(view, Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].value<TrainingSession>().id, QStringLiteral("1714602600000"));
}

// The file dialog names the kinds of file it offers: an export archive is not a training file.
TEST(QtFileDialogsFilter, NamesTheOfferedExtensions)
{
    EXPECT_EQ(QtFileDialogs::filterFor({QStringLiteral("tcx"), QStringLiteral("fit")}), QStringLiteral("TCX, FIT files (*.tcx *.fit)"));
    EXPECT_EQ(QtFileDialogs::filterFor({QStringLiteral("zip")}), QStringLiteral("ZIP files (*.zip)"));
}

}  // namespace
}  // namespace zavoriz
