/*
 * Tests the title row and checkbox of the widget editor, from a click or key press to the stored
 * dashboard record. Harness writes one widget into its own dashboard, registers a controller that
 * keeps what it is given, and opens the editor on it. An edit is then checked on the editor
 * itself, in the controller's newest record and in the dashboard read back through stored(). Other
 * tests look at layout and pixels, at a write that fails, and at two saves made from one old
 * record.
 */
#include "common_components/widget_editor/views/widget_header_editor.h"

#include "common_components/query/text_query_widget_controller.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/widget_editor/views/widget_editor_form.h"
#include "common_components/widget_editor/widget_edit_saves.h"
#include "common_components/widget_editor/widget_editor_harness.h"
#include "home/home_test_widgets.h"
#include "support/test_support.h"
#include "support/theme_screenshots.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace zavoriz {
namespace {

using testing::EditorHarness;
using testing::spinEvents;

// Counts the records the controller was given.
class RecordingController final : public AbstractZavorizWidgetController {
public:
    using AbstractZavorizWidgetController::AbstractZavorizWidgetController;
    // Opening the editor adds nothing here, so an entry shows that an edit was really saved.
    std::vector<ZavorizWidget> given;

protected:
    QFuture<void> fetchData(quint64) override
    {
        // Keeps the record held at the time of the fetch, so back() is the newest one. The ready
        // future ends the fetch at once.
        given.push_back(widget());
        return QtFuture::makeReadyFuture();
    }
};

// Members are built in the order of their declaration, and each needs the ones before it: the
// dashboard is written from the record, the controller goes into the dashboard's registry, and the
// editor is given both. Teardown runs backwards, so the editor is gone before the registry is
// cleared.
struct Harness {
    explicit Harness(bool hideHeader)
        : record([&] {
              ZavorizWidget w = testing::dashboardTestWidget("w1");
              w.name = "Weekly distance";
              w.hideHeader = hideHeader;
              return w;
          }()),
          dashboard({record}),
          controller(dashboard.addController(std::make_shared<RecordingController>(record), record.id)),
          editor(&controller, record, dashboard.registry)
    {
        editor.resize(360, 160);
        editor.show();
        spinEvents();
    }
    ZavorizWidget record;
    EditorHarness dashboard;
    RecordingController &controller;
    WidgetHeaderEditor editor;
};

// The checkbox is the inverse of the flag: ticked means hideHeader is false. The second click must
// undo the first and leave the name alone, as hiding a title does not erase it.
TEST(WidgetHeaderEditor, UntickingHidesTheFieldAndStoresTheFlag)
{
    Harness h(false);
    testing::saveScreenshotInBothThemes(h.editor, QStringLiteral("widget_header_editor"));
    EXPECT_TRUE(h.editor.isTitleFieldShown());
    EXPECT_TRUE(h.editor.showTitleBox()->state());
    h.editor.showTitleBox()->click();
    EXPECT_FALSE(h.editor.isTitleFieldShown());
    ASSERT_FALSE(h.controller.given.empty());
    EXPECT_TRUE(h.controller.given.back().hideHeader);
    EXPECT_TRUE(h.dashboard.stored("w1")->hideHeader);

    h.editor.showTitleBox()->click();
    EXPECT_TRUE(h.editor.isTitleFieldShown());
    EXPECT_FALSE(h.dashboard.stored("w1")->hideHeader);
    EXPECT_EQ(h.dashboard.stored("w1")->name, "Weekly distance");
}

// What the section shows: its rows and the lines between them.
int shownPartsOfTheSection(const WidgetHeaderEditor &editor)
{
    const auto *panel = editor.findChild<QWidget *>(QStringLiteral("sectionPanel"));
    int shown = 0;
    // Only direct children count, so a label or button inside a row adds nothing. isVisibleTo()
    // ignores whether the editor itself is on screen.
    for (const QWidget *part : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        shown += part->isVisibleTo(&editor) ? 1 : 0;
    return shown;
}

TEST(WidgetHeaderEditor, AHiddenHeaderOpensUntickedWithoutTheField)
{
    Harness h(true);
    EXPECT_FALSE(h.editor.showTitleBox()->state());
    EXPECT_FALSE(h.editor.isTitleFieldShown());
    EXPECT_FALSE(h.editor.titleField()->isVisibleTo(&h.editor));
    // Only the checkbox row: no line over it where the title row would be.
    EXPECT_EQ(shownPartsOfTheSection(h.editor), 1);
}

TEST(WidgetHeaderEditor, TheLineUnderTheTitleGoesAndComesWithIt)
{
    Harness h(false);
    EXPECT_EQ(shownPartsOfTheSection(h.editor), 3); // title row, line, checkbox row
    h.editor.showTitleBox()->click();
    // Polled for up to two seconds, because the rows may go later than the click, while
    // isTitleFieldShown() is expected to change at once in the first test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPartsOfTheSection(h.editor) == 1; }, 2000));
    h.editor.showTitleBox()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPartsOfTheSection(h.editor) == 3; }, 2000));
}

// Under the section lies a thin, faint line in both themes, not a bar in the text colour: one
// row of pixels, close to the background it lies on.
TEST(WidgetHeaderEditor, TheLineUnderTheSectionIsThinAndFaint)
{
    const bool before = currentTheme().dark;
    for (const bool dark : {false, true}) {
        // Set before the editor is built, so the divider is made under the theme being tested.
        applyApplicationTheme(dark);
        Harness h(false);
        const QWidget *divider = h.editor.findChild<QWidget *>(QStringLiteral("headerDivider"));
        ASSERT_NE(divider, nullptr);
        const QImage image = h.editor.grab().toImage();
        const QRect line(divider->mapTo(&h.editor, QPoint(0, 0)), divider->size());
        // The row just above the divider is the background sample, so the divider must not begin
        // at the top of the image.
        ASSERT_GT(line.top(), 0);
        int markedRows = 0;
        int strongest = 0;
        for (int y = line.top(); y <= line.bottom(); ++y) {
            int rowMax = 0;
            // Only the middle half is compared, which keeps the ends of the line out of the
            // result: for a width of 360, x runs from 90 to 269.
            for (int x = line.left() + line.width() / 4; x < line.left() + 3 * line.width() / 4; ++x) {
                const QColor above = image.pixelColor(x, line.top() - 1);
                const QColor here = image.pixelColor(x, y);
                // The largest difference in one colour channel counts. On a white background a
                // line of 229, 229, 234 gives 26, while black would give 255 and exceed the limit
                // of 48.
                rowMax =
                    std::max({rowMax, std::abs(here.red() - above.red()),
                              std::abs(here.green() - above.green()), std::abs(here.blue() - above.blue())});
            }
            markedRows += rowMax > 0 ? 1 : 0;
            strongest = std::max(strongest, rowMax);
        }
        EXPECT_EQ(markedRows, 1) << (dark ? "dark" : "light");
        EXPECT_GT(strongest, 0) << (dark ? "dark" : "light");
        EXPECT_LE(strongest, 48) << (dark ? "dark" : "light");
    }
    applyApplicationTheme(before);
}

TEST(WidgetHeaderEditor, AConfirmedTitleIsStoredEvenEmptyAndTypingAloneStoresNothing)
{
    Harness h(false);
    QLineEdit *line = h.editor.titleField()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    // Changes the text without confirming it. stored() runs the event loop before it reads, so a
    // save started by typing would show up in the next check.
    line->setText("");
    EXPECT_EQ(h.dashboard.stored("w1")->name, "Weekly distance");
    EXPECT_TRUE(h.controller.given.empty());
    // This is the confirmation. An empty title is a valid value and must reach the file and the
    // controller instead of falling back to the old name.
    h.editor.titleField()->save();
    spinEvents();
    EXPECT_EQ(h.dashboard.stored("w1")->name, "");
    ASSERT_FALSE(h.controller.given.empty());
    EXPECT_EQ(h.controller.given.back().name, "");
}

// After a title is saved the field compares with it: typing the earlier title back offers Save
// again, and Enter stores it.
TEST(WidgetHeaderEditor, ASavedTitleIsWhatTheFieldComparesWith)
{
    Harness h(false);
    ZavorizTextFieldWithSave *field = h.editor.titleField();
    QLineEdit *line = field->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->setText("Weekly km");
    QTest::keyClick(line, Qt::Key_Return);
    spinEvents();
    EXPECT_EQ(h.dashboard.stored("w1")->name, "Weekly km");
    EXPECT_FALSE(field->isChanged());
    // The editor was opened with this title, yet it counts as a change, because the save above
    // moved the comparison to "Weekly km".
    line->setText("Weekly distance");
    EXPECT_TRUE(field->isChanged());
    QTest::keyClick(line, Qt::Key_Return);
    spinEvents();
    EXPECT_EQ(h.dashboard.stored("w1")->name, "Weekly distance");
    line->setText("Weekly distance!");
    line->setText("Weekly distance");
    EXPECT_FALSE(field->isChanged());
}

// Saves start from the dashboard's current record, so two edits from one stale editor add up.
// In the edit panel's width the Header section lies at the inset of the sections under it: its
// title field and its checkbox start and end where another section's row control does.
TEST(WidgetHeaderEditor, ItsRowsKeepTheInsetOfTheOtherSections)
{
    ZavorizWidget record = testing::dashboardTestWidget("w1");
    record.name = "Weekly distance";
    EditorHarness dashboard({record});
    RecordingController &controller =
        dashboard.addController(std::make_shared<RecordingController>(record), record.id);
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new WidgetHeaderEditor(&controller, record, dashboard.registry);
    layout->addWidget(header);
    auto *other = new QLineEdit;
    layout->addWidget(new IosSettingsSection(QStringLiteral("Target"), {editorRow({}, other)}));
    column.resize(366, 400);
    column.show();
    spinEvents();
    const QRect expected(other->mapTo(&column, QPoint(0, 0)), other->size());
    for (QWidget *row :
         {static_cast<QWidget *>(header->titleField()), static_cast<QWidget *>(header->showTitleBox())}) {
        const QPoint at = row->mapTo(&column, QPoint(0, 0));
        EXPECT_EQ(at.x(), expected.left()) << row->metaObject()->className();
        // QRect::right() is left + width - 1, hence the + 1: a row at 16 and 334 wide ends at 350,
        // but its right() is 349. The checkbox may end earlier, while the title field must reach
        // the edge exactly, as checked after the loop.
        EXPECT_LE(at.x() + row->width(), expected.right() + 1) << row->metaObject()->className();
    }
    EXPECT_EQ(header->titleField()->mapTo(&column, QPoint(0, 0)).x() + header->titleField()->width(),
              expected.right() + 1);
}

// A title that cannot be written does not pass in silence: the dashboards report the failed
// save, which the home page shows as an error notice.
TEST(WidgetHeaderEditor, ATitleThatCannotBeWrittenIsReported)
{
    Harness h(false);
    // Must follow the loading of the dashboard, which needs the folder this call replaces.
    h.dashboard.makeDashboardsUnwritable();
    QSignalSpy failures(h.dashboard.home, &DashboardState::saveFailed);
    QLineEdit *line = h.editor.titleField()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->setText("Monthly distance");
    h.editor.titleField()->save();
    // A write that fails at once reports before save() returns.
    ASSERT_TRUE(!failures.isEmpty() || failures.wait(5000));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.at(0).at(0).toString().startsWith(QStringLiteral("Error saving dashboard: ")))
        << failures.at(0).at(0).toString().toStdString();
}

TEST(WidgetEditSaves, ChangesAddUpOnTheStoredRecord)
{
    ZavorizWidget record = testing::dashboardTestWidget("w2");
    EditorHarness dashboard({record});
    saveWidgetEdit(dashboard.registry, record, [](ZavorizWidget &w) { w.name = "First"; });
    // Gets the same record as the first call, still with the old name. "First" survives because
    // the change is applied to the stored record; writing back the passed copy with the flag set
    // would lose it.
    saveWidgetEdit(dashboard.registry, record, [](ZavorizWidget &w) { w.hideHeader = true; });
    const std::optional<ZavorizWidget> stored = dashboard.stored("w2");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "First");
    EXPECT_TRUE(stored->hideHeader);
}

} // namespace
} // namespace zavoriz
