// The planning settings dialog: the switch shows the export folder, a save keeps the flags the
// dialog does not show, a failed save keeps the dialog open, and its look.
#include "planning/settings/views/planning_settings_dialog.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/views/planning_view_support.h"
#include "support/layout_audit.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <exception>
#include <stdexcept>

namespace zavoriz {
namespace {

// Answers each save at once, with an error when told to, and with what else the save did.
struct RecordingSaver {
    std::vector<PlanningSettings> saved;
    bool fail = false;
    QList<PlanningNotice> told;

    PlanningSettingsDialog::Saver saver()
    {
        return [this](const PlanningSettings &s) {
            saved.push_back(s);
            if (fail)
                return QtFuture::makeExceptionalFuture<QList<PlanningNotice>>(
                    std::make_exception_ptr(std::runtime_error("disk full")));
            return QtFuture::makeReadyFuture(told);
        };
    }
};

QString exportPathText(PlanningSettingsDialog &dialog)
{
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("exportPath"));
    return label ? label->text() : QString();
}

TEST(PlanningSettingsDialogView, TheSwitchShowsWhereFilesGo)
{
    PlanningSettingsDialog dialog(PlanningSettings{}, {QStringLiteral("/home/a/Zavoriz"), {}, nullptr, nullptr});
    EXPECT_TRUE(exportPathText(dialog).isEmpty());
    dialog.setFitExport(true);
    EXPECT_EQ(exportPathText(dialog), PlanningSettings::getGarminExportPath(QStringLiteral("/home/a/Zavoriz")));

    PlanningSettingsDialog unknown(PlanningSettings{true, false, false}, {std::nullopt, {}, nullptr, nullptr});
    EXPECT_EQ(exportPathText(unknown), "Export path not available");
}

TEST(PlanningSettingsDialogView, SavingKeepsTheFlagsItDoesNotShow)
{
    RecordingSaver store;
    PlanningSettingsDialog dialog(PlanningSettings{false, true, true}, {QStringLiteral("/d"), store.saver(), nullptr, nullptr});
    QSignalSpy finished(&dialog, &PlanningSettingsDialog::finished);
    dialog.setFitExport(true);
    dialog.save();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    const auto result = finished.last().at(0).value<std::optional<PlanningSettings>>();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (PlanningSettings{true, true, true}));
    ASSERT_EQ(store.saved.size(), 1u);
    EXPECT_EQ(store.saved[0], *result);
}

// One toast replaces another at once, so the saved notice itself names what the save did
// besides (the files written when the export is switched on), in the error colour when a file
// could not be written; with nothing else done it has no description.
TEST(PlanningSettingsDialogView, TheSavedNoticeNamesWhatElseTheSaveDid)
{
    struct Case {
        const char *name;
        QList<PlanningNotice> told;
        QString description;
        SnackbarType type;
    };
    const QList<Case> cases{
        {"nothing else", {}, QString(), SnackbarType::Success},
        {"one file",
         {{"Planned workout saved as a FIT file", "/d/GarminPlannedWorkoutFitFiles/a.fit", false}},
         "Planned workout saved as a FIT file: /d/GarminPlannedWorkoutFitFiles/a.fit",
         SnackbarType::Success},
        {"a file refused",
         {{"Planned workouts saved as FIT files", "2 files in /d/GarminPlannedWorkoutFitFiles", false},
          {"FIT export failed", "1 planned workout could not be saved as a FIT file", true}},
         "Planned workouts saved as FIT files: 2 files in /d/GarminPlannedWorkoutFitFiles\n"
         "FIT export failed: 1 planned workout could not be saved as a FIT file",
         SnackbarType::Error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSaver store;
        store.told = c.told;
        PlanningSettingsDialog dialog(PlanningSettings{},
                                      {QStringLiteral("/d"), store.saver(), nullptr, nullptr});
        ZavorizToaster *toaster = ZavorizToaster::of(&dialog);
        QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
        QSignalSpy finished(&dialog, &PlanningSettingsDialog::finished);
        dialog.setFitExport(true);
        dialog.save();
        ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
        ASSERT_EQ(toasts.count(), 1);
        EXPECT_EQ(toaster->title(), "Planning settings saved successfully");
        EXPECT_EQ(toaster->description(), c.description);
        EXPECT_EQ(toaster->borderColor(), snackbarColor(c.type));
    }
}

TEST(PlanningSettingsDialogView, AFailedSaveKeepsTheDialogOpen)
{
    RecordingSaver store;
    store.fail = true;
    PlanningSettingsDialog dialog(PlanningSettings{}, {QStringLiteral("/d"), store.saver(), nullptr, nullptr});
    QSignalSpy finished(&dialog, &PlanningSettingsDialog::finished);
    dialog.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isSaving(); }, 10000));
    EXPECT_FALSE(dialog.isSaving());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_NE(dialog.findChild<KitButton *>(QStringLiteral("saveButton")), nullptr);
}

TEST(PlanningSettingsDialogView, CancelClosesWithNothing)
{
    PlanningSettingsDialog dialog(PlanningSettings{}, {QStringLiteral("/d"), {}, nullptr, nullptr});
    QSignalSpy finished(&dialog, &PlanningSettingsDialog::finished);
    dialog.findChild<KitButton *>(QStringLiteral("cancelButton"))->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.last().at(0).value<std::optional<PlanningSettings>>().has_value());
}

// The settings dialog as the planner opens it, over a window of the app's first size.
struct OpenedSettingsDialog {
    QWidget window;
    ZavorizDialog *dialog = nullptr;
    PlanningSettingsDialog *content = nullptr;

    OpenedSettingsDialog()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1000, 800);
        window.show();
        PlanningSettingsDialog::open(&window, PlanningSettings{},
                                     {QStringLiteral("/home/athlete/Zavoriz"), {}, nullptr, nullptr});
        QApplication::processEvents();
        dialog = ZavorizDialog::topmost(&window);
        content = dialog ? dialog->findChild<PlanningSettingsDialog *>() : nullptr;
    }
};

// The dialog is as tall as its settings at the width it is shown in: the buttons follow the last
// box after the column's one gap, with the switch off and on (the wrapped hints counted at
// that width, not at a narrower one).
TEST(PlanningSettingsDialogView, TheButtonsFollowTheLastBoxWithoutAnEmptyBand)
{
    OpenedSettingsDialog opened;
    ASSERT_NE(opened.content, nullptr);
    PlanningSettingsDialog *content = opened.content;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        content->setFitExport(on);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        auto *save = content->findChild<KitButton *>(QStringLiteral("saveButton"));
        ASSERT_NE(save, nullptr);
        // The lowest box above the buttons: the card, or the last hint box.
        int boxesEnd = 0;
        for (QWidget *w : content->findChildren<QWidget *>())
            if (w->isVisible() && (w->objectName() == QLatin1String("planningInfoBox") ||
                                   qobject_cast<ZavorizPlatformCard *>(w)))
                boxesEnd = std::max(boxesEnd, w->mapTo(content, QPoint(0, w->height())).y());
        const int buttonsTop = save->mapTo(content, QPoint()).y();
        EXPECT_GE(buttonsTop - boxesEnd, 0);
        EXPECT_LE(buttonsTop - boxesEnd, 24) << "boxes end at " << boxesEnd << ", buttons at " << buttonsTop;
    }
}

// In the app's first window size the dialog the planner opens keeps "Save" and "Cancel" in view
// once the switch has added the export folder and the hints, in both themes, and draws the
// settings on the dialog's own colour (right of the title the panel is the colour of its edge).
TEST(PlanningSettingsDialogView, TheButtonsStayInViewInTheSmallestWindowWithTheSwitchOn)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyApplicationTheme(dark);
        OpenedSettingsDialog opened;
        ASSERT_NE(opened.content, nullptr);
        QWidget &window = opened.window;
        ZavorizDialog *dialog = opened.dialog;
        PlanningSettingsDialog *content = opened.content;
        content->setFitExport(true);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const auto *body = dialog->panel()->findChild<QAbstractScrollArea *>(QStringLiteral("dialogBody"));
        ASSERT_NE(body, nullptr);
        for (const char *name : {"saveButton", "cancelButton"}) {
            auto *button = content->findChild<KitButton *>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            const QRect at(button->mapTo(body->viewport(), QPoint()), button->size());
            EXPECT_TRUE(body->viewport()->rect().contains(at))
                << name << " at " << at.y() << ", the body " << body->viewport()->height() << " high";
        }
        testing::LayoutAuditOptions audit;
        audit.focus = dialog->panel();
        const QList<testing::LayoutFinding> findings = testing::auditLayout(window, audit);
        EXPECT_TRUE(findings.isEmpty()) << testing::describeLayoutFindings(findings).toStdString();
        const QImage picture = dialog->panel()->grab().toImage();
        const QPoint insideContent = content->mapTo(dialog->panel(), QPoint(content->width() - 6, 6));
        const QPoint outsideContent = content->mapTo(dialog->panel(), QPoint(content->width() - 6, -6));
        EXPECT_EQ(picture.pixelColor(insideContent * picture.devicePixelRatio()).name().toStdString(),
                  picture.pixelColor(outsideContent * picture.devicePixelRatio()).name().toStdString());
        dialog->dismiss();
        QApplication::processEvents();
    }
    applyApplicationTheme(true);
}

TEST(PlanningSettingsDialogView, LooksRightInBothThemes)
{
    testing::savePlanningScreenshots(
        "settings_dialog",
        [] {
            return new PlanningSettingsDialog(PlanningSettings{true, false, false},
                                              {QStringLiteral("/home/athlete/Zavoriz"), {}, nullptr, nullptr});
        },
        QSize(560, 620));
}

}  // namespace
}  // namespace zavoriz
