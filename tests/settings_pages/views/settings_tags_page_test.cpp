/*
 * Drives the tag settings page through its widgets and its controller, and checks the result
 * against the rows in a real database in a temporary directory. A test may put rows in first, then
 * calls open(), which builds the window and sets the page pointer; before that the pointer is
 * null. The form is opened by a button, a row tap or the controller, then filled in and stored
 * through save(), and kinds() reads the rows back. The controller is shared by page and test, so a
 * change made on one side is seen on the other. List and provider catch up asynchronously, which
 * is why checks on them poll with eventually().
 */
#include "settings_pages/views/settings_tags_page.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "data/database.h"
#include "settings_pages/settings_tags_page_controller.h"
#include "tags/abstract_tag.h"
#include "tags/tag_controller.h"
#include "tags/tag_entity.h"
#include "tags/tags_test_support.h"
#include "tags/views/color_picker_panel.h"
#include "tags/views/tag_list_dialog.h"
#include "tags/views/tag_provider.h"
#include "tags/views/tag_views_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::eventually;
using testing::finishes;

// The row that creating "Sauna" must produce: the id is "custom_" plus the name, and the type code
// and the custom name both hold the name itself. The default argument is the blue that a new tag
// gets when no colour is picked.
AbstractTag sauna(const QString &color = QStringLiteral("0xff2196f3"))
{
    return AbstractTag{QStringLiteral("custom_Sauna"), QStringLiteral("Sauna"), QStringLiteral("Sauna"),
                       QStringLiteral("zavoriz"), color};
}

class SettingsTagsPageView : public ::testing::Test {
protected:
    // The theme belongs to the application, not to the window, so it is set back on both sides of
    // a test and a theme left by a screenshot does not reach the next one.
    void SetUp() override { applyApplicationTheme(false); }
    void TearDown() override { applyApplicationTheme(false); }

    // The page at the window width, optionally under a tag provider like in the application.
    void open(int width, bool withProvider = false)
    {
        // Lets show() lay out and activate the widgets without a window appearing on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setAutoFillBackground(true);
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new SettingsTagsPage(controller, db);
        if (withProvider) {
            // The page goes into the layout by way of the provider here, so it can find a tag
            // controller above it; without the provider it has to work on the database alone.
            provider = new TagProvider(page, nullptr, &db);
            layout->addWidget(provider);
        } else {
            layout->addWidget(page);
        }
        window->show();
        if (withProvider)
            ASSERT_TRUE(eventually([&] { return provider->controller() != nullptr; }));
        // Rows inserted before open() are loaded in the background, so the test body starts after
        // the list has left its loading state.
        ASSERT_TRUE(eventually([&] { return page->tagList()->shownState() != QLatin1String("loading"); }));
    }
    // Blocks until the query has finished and reads the table itself, so a comparison does not
    // depend on what the page currently shows.
    std::vector<AbstractTag> kinds() { return getAbstractTagRows(db).result(); }
    // Saves the open form and waits until it finished.
    void save()
    {
        // Calling the form's save() directly gives a future to wait on, which a click on the
        // button would not. The null check ends the helper before the form is used when none is
        // open.
        ASSERT_NE(page->form(), nullptr);
        ASSERT_TRUE(finishes(page->form()->save()));
        // Lets queued reactions to the finished save run, such as the form being closed, before
        // the caller looks at the page.
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order: the window goes first with the widgets in it, while
    // the controller and database they were given still exist, then the database, and the
    // directory last. Keep this order when adding members.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    SettingsTagsPageController controller;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Not owned here: adding the widget to the layout makes it part of the window's tree, which
    // deletes it.
    SettingsTagsPage *page = nullptr;
    TagProvider *provider = nullptr;
};

TEST_F(SettingsTagsPageView, CreatingSaunaStoresTheCustomKindInBlueAndListsIt)
{
    open(1500);
    EXPECT_FALSE(page->isFormCardShown());
    page->addButton()->click();
    ASSERT_NE(page->form(), nullptr);
    EXPECT_TRUE(page->isFormCardShown());
    EXPECT_EQ(page->form()->title(), QStringLiteral("Add Tag"));
    EXPECT_EQ(page->form()->saveButton()->text(), QStringLiteral("Create"));
    page->form()->nameField()->setText(QStringLiteral("Sauna"));
    save();
    EXPECT_EQ(kinds(), std::vector<AbstractTag>{sauna()});
    // A successful save closes the form by itself; the refusal cases further down show the
    // opposite outcome.
    EXPECT_FALSE(controller.isFormOpen());
    EXPECT_EQ(page->form(), nullptr);
    ASSERT_TRUE(eventually([&] { return page->tagList()->rowCount() == 1; }));

    // Tapping a row opens the same form for editing, filled from the stored kind.
    page->tagList()->tapRow(0);
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->form()->title(), QStringLiteral("Edit Tag"));
    EXPECT_EQ(page->form()->nameField()->text(), QStringLiteral("Sauna"));
    testing::screenshotBothThemes(*window, QStringLiteral("settings_tags_wide"));
}

struct WidthCase {
    int width;
    bool narrow;
};
class SettingsTagsPageWidth : public SettingsTagsPageView, public ::testing::WithParamInterface<WidthCase> {};

// Checks both sides of the limit: 1499 is narrow and 1500 is already wide. Each case then crosses
// over, 1499 growing to 1600 and 1500 shrinking to 1000, so the switch is tested in both
// directions.
TEST_P(SettingsTagsPageWidth, NarrowBelow1500)
{
    open(GetParam().width);
    EXPECT_EQ(page->isNarrow(), GetParam().narrow);
    controller.startAdding();
    EXPECT_TRUE(page->isFormCardShown());
    if (GetParam().width == 1499)
        testing::screenshotBothThemes(*window, QStringLiteral("settings_tags_narrow"));
    // Resizing across the line switches the layout with the form kept open.
    window->resize(GetParam().narrow ? 1600 : 1000, 900);
    QApplication::processEvents();
    EXPECT_EQ(page->isNarrow(), !GetParam().narrow);
    EXPECT_TRUE(page->isFormCardShown());
}

INSTANTIATE_TEST_SUITE_P(Widths, SettingsTagsPageWidth, ::testing::Values(WidthCase{1499, true}, WidthCase{1500, false}),
                         [](const auto &info) { return std::to_string(info.param.width); });

// The name becomes the suffix of the test's name, so it has to consist of letters, digits or
// underscores.
struct RefusalCase {
    const char *name;
    QString typed;
    QString error;
};
class SettingsTagsPageRefusal : public SettingsTagsPageView, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingsTagsPageRefusal, KeepsTheFormAndTheStoredKind)
{
    // Stored in red rather than the default blue, so a create that overwrote the existing row
    // would show up as a changed colour.
    insertAbstractTag(db, sauna(QStringLiteral("0xffff0000"))).waitForFinished();
    open(1000);
    controller.startAdding();
    page->form()->nameField()->setText(GetParam().typed);
    // A refused save finishes its future too; the refusal is seen in the field's error text and in
    // the form staying open.
    save();
    EXPECT_EQ(page->form()->nameField()->errorText(), GetParam().error);
    EXPECT_TRUE(controller.isAdding());
    EXPECT_EQ(kinds(), std::vector<AbstractTag>{sauna(QStringLiteral("0xffff0000"))});
}

// Two spaces count as an empty name. "Sauna" leads to the id custom_Sauna, which the row inserted
// at the start already holds.
INSTANTIATE_TEST_SUITE_P(
    Names, SettingsTagsPageRefusal,
    ::testing::Values(RefusalCase{"blank", QStringLiteral("  "), QStringLiteral("Failed to create tag: the name is empty")},
                      RefusalCase{"taken", QStringLiteral("Sauna"),
                                  QStringLiteral("Failed to create tag: a tag with the id \"custom_Sauna\" exists already")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsTagsPageView, RenamingThroughTheTagControllerKeepsTheIdAndItsTags)
{
    insertAbstractTag(db, sauna()).waitForFinished();
    const QDateTime now = QDateTime::currentDateTime();
    // A tag that points to its kind by the id custom_Sauna. Were the rename to derive a new id
    // from "Spa", this tag would lose its kind.
    insertTag(db, Tag{QStringLiteral("t1"), QStringLiteral("custom_Sauna"), now, now, now, now, std::nullopt, std::nullopt,
                      QStringLiteral("zavoriz")})
        .waitForFinished();
    open(1000, true);
    ASSERT_TRUE(eventually([&] { return page->tagList()->rowCount() == 1; }));
    page->tagList()->tapRow(0);
    page->form()->nameField()->setText(QStringLiteral("Spa"));
    page->form()->picker()->setColor(QColor(255, 0, 0));
    // Emitted by hand to stand for a pick by the user, so that the form is told of the colour and
    // not just the picker.
    emit page->form()->picker()->colorChanged(QColor(255, 0, 0));
    save();
    EXPECT_FALSE(controller.isFormOpen());
    // The id stays while type code and custom name both follow the new name. Opaque red is written
    // as 0x, then ff for alpha, then ff0000.
    EXPECT_EQ(kinds(), (std::vector<AbstractTag>{{QStringLiteral("custom_Sauna"), QStringLiteral("Spa"), QStringLiteral("Spa"),
                                                  QStringLiteral("zavoriz"), QStringLiteral("0xffff0000")}}));
    EXPECT_EQ(getAllTypedTags(db).result().size(), 1u);
    ASSERT_TRUE(eventually([&] { return provider->controller()->abstractTags().size() == 1
                                        && provider->controller()->abstractTags()[0].tagTypeCode == QLatin1String("Spa"); }));
}

// The colours come in three notations: "#ff0000" and the bare "ff00ff00" are both understood when
// read, and saving writes the 0x form.
TEST_F(SettingsTagsPageView, AnotherKindGetsAFreshFormAndAForeignKindKeepsItsTypeCode)
{
    insertAbstractTag(db, sauna(QStringLiteral("#ff0000"))).waitForFinished();
    const AbstractTag oura{QStringLiteral("tag_generic_sauna"), QStringLiteral("tag_generic_sauna"), QStringLiteral("sauna"),
                           QStringLiteral("oura"), QStringLiteral("ff00ff00")};
    insertAbstractTag(db, oura).waitForFinished();
    open(1000);
    controller.startEditing(kinds()[0]);
    EXPECT_EQ(page->form()->picker()->color(), QColor(255, 0, 0));
    EXPECT_EQ(page->form()->foreignNote(), nullptr);
    page->form()->nameField()->setText(QStringLiteral("typed but not saved"));

    // Switches kinds without closing the form first. The text typed for the first kind must not
    // carry over, so the field has to show the second kind's own name.
    controller.startEditing(oura);
    ASSERT_NE(page->form()->foreignNote(), nullptr);
    EXPECT_EQ(page->form()->nameField()->text(), QStringLiteral("sauna"));
    EXPECT_EQ(page->form()->picker()->color(), QColor(0, 255, 0));
    page->form()->nameField()->setText(QStringLiteral("Evening sauna"));
    save();
    const AbstractTag stored = kinds()[1];
    EXPECT_EQ(stored.id, oura.id);
    EXPECT_EQ(stored.integration, QStringLiteral("oura"));
    // For a kind from another integration a rename changes just the custom name; the type code
    // stays, unlike for a kind of our own, where both change.
    EXPECT_EQ(stored.tagTypeCode, QStringLiteral("tag_generic_sauna"));
    EXPECT_EQ(stored.customName, QStringLiteral("Evening sauna"));
    EXPECT_EQ(stored.color, QStringLiteral("0xff00ff00"));
}

TEST_F(SettingsTagsPageView, TheCloseButtonClosesTheWideCardAfterItsTransition)
{
    open(1600);
    controller.startAdding();
    page->closeButton()->click();
    EXPECT_FALSE(controller.isFormOpen());
    // The form is gone at once, while the card around it stays visible until its transition ends,
    // hence the wait that follows.
    EXPECT_EQ(page->form(), nullptr);
    ASSERT_TRUE(eventually([&] { return !page->isFormCardShown(); }, 10000));
}

} // namespace
} // namespace zavoriz
