// The manual import's notices as the main window shows them: one toast per notice in the
// window's toaster, the success toast with its "View Session" button.

#include "training/import/views/import_notices.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "platform/file_dialogs.h"
#include "support/test_support.h"
#include "training/import/manual_import_controller.h"
#include "training/import/views/qt_file_dialogs.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace zavoriz {
namespace {

class AnsweringFileDialogs final : public FileDialogs {
public:
    std::optional<QStringList> answer;
    std::optional<QStringList> pickFiles(const QString &, const QStringList &, bool) override
    {
        return answer;
    }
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

// Several files: no toast per file (each would replace the one before within 5 s), but one
// result, a dialog with the counts, and one click away the files with their reasons.
TEST_F(ImportNotices, SeveralFilesEndInOneResultDialog)
{
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    import({fixture("fit/misfit_ride.fit"), fixture("tcx/other_prefix_extensions.tcx"),
            fixture("tcx/two_laps_ns3.tcx"), fixture("tcx/malformed.tcx"), fixture("fit/misfit_ride.fit")});
    ASSERT_EQ(toasts.count(), 2);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Importing"));
    EXPECT_EQ(toasts[0][1].toString(), QStringLiteral("Importing 5 files"));
    EXPECT_EQ(toasts[1][0].toString(), QStringLiteral("Import finished"));
    EXPECT_EQ(toasts[1][1].toString(), QStringLiteral("3 stored, 1 already stored, 1 refused"));

    ZavorizDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = ZavorizDialog::topmost(&window)) != nullptr; }, 5000));
    QWidget *content = dialog->content();
    auto *text = content->findChild<QLabel *>(QStringLiteral("importResultText"));
    ASSERT_NE(text, nullptr);
    // The ride and the run of the TCX file that began in the same second are two activities; the
    // ride picked twice is stored once.
    EXPECT_EQ(text->text(), QStringLiteral("3 stored, 1 already stored, 1 refused"));
    QWidget *files = content->findChild<QWidget *>(QStringLiteral("importResultFiles"));
    ASSERT_NE(files, nullptr);
    EXPECT_FALSE(files->isVisible());
    testing::saveScreenshot(window, QStringLiteral("import_result"));

    auto *show = content->findChild<KitButton *>(QStringLiteral("importResultShowFiles"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), QStringLiteral("Show 2 files with notes"));
    const int closedHeight = dialog->panel()->height();
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_TRUE(files->isVisible());
    // The panel grows to show the list, once the content's layout has asked for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->panel()->height() > closedHeight; }, 5000));
    QStringList entries;
    for (QWidget *entry : files->findChildren<QWidget *>(QStringLiteral("importResultFile")))
        entries << entry->property("fileName").toString() + QStringLiteral(": ") +
                       entry->findChild<QLabel *>(QStringLiteral("importResultReason"))->text();
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("malformed.tcx: The file is damaged (it is not well-formed XML)"),
                           QStringLiteral("misfit_ride.fit: This is the same activity as misfit_ride.fit, "
                                          "earlier in this import; nothing was changed")}))
        << entries.join(QLatin1Char('|')).toStdString();
    testing::saveScreenshot(window, QStringLiteral("import_result_files"));

    dialog->actionButtons().front()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ZavorizDialog::topmost(&window) == nullptr; }, 5000));
}

// Several files all stored: the counts are the whole result; no dialog asks to be closed.
TEST_F(ImportNotices, SeveralFilesAllStoredEndInTheirCounts)
{
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    import({fixture("fit/misfit_ride.fit"), fixture("tcx/other_prefix_extensions.tcx")});
    ASSERT_EQ(toasts.count(), 2);
    EXPECT_EQ(toasts[1][0].toString(), QStringLiteral("Import finished"));
    EXPECT_EQ(toasts[1][1].toString(), QStringLiteral("2 stored"));
    EXPECT_EQ(ZavorizDialog::topmost(&window), nullptr); // the result dialog opens with the last toast
}

// One file that holds no activity says why, in the athlete's words.
TEST_F(ImportNotices, OneFileThatIsNotAnActivitySaysWhy)
{
    QTemporaryDir files;
    const QString workout = files.filePath(QStringLiteral("WorkoutRepeatSteps.fit"));
    QFile file(workout);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file_id of file type 5 (workout) and nothing else.
    const std::vector<uint8_t> bytes =
        fittest::file(fittest::concat({fittest::definition(0, 0, {{0, 1, 0x00}}), {0x00, 5}}));
    file.write(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    file.close();
    import({workout});
    ZavorizToaster *toaster = ZavorizToaster::of(&window);
    EXPECT_EQ(toaster->title(), QStringLiteral("Not imported"));
    EXPECT_EQ(toaster->description(),
              QStringLiteral("WorkoutRepeatSteps.fit: This is a workout file, not a recorded activity"));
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
    EXPECT_EQ(QtFileDialogs::filterFor({QStringLiteral("tcx"), QStringLiteral("fit")}),
              QStringLiteral("TCX, FIT files (*.tcx *.fit)"));
    EXPECT_EQ(QtFileDialogs::filterFor({QStringLiteral("zip")}), QStringLiteral("ZIP files (*.zip)"));
}

} // namespace
} // namespace zavoriz
