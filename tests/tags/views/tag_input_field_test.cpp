/*
 * Drives a TagInputField in an off-screen window: expanding it, typing, submitting, cancelling,
 * and losing focus. The fixture fills a temporary database with four tag kinds, and makeField
 * places the field under a TagProvider whose controller reads them. Text set in the line edit is
 * matched against those kinds to open or close the suggestion list, and a submitted name reaches
 * the test through the field's callback, which appends it to a string list. What the field does at
 * once is checked directly, while database loading, delayed folding and list movement are awaited
 * with eventually.
 */
#include "tags/views/tag_input_field.h"
#include "tags/views/tag_provider.h"
#include "tags/views/tag_views_test_support.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "data/database.h"
#include "tags/abstract_tag.h"
#include "tags/tag_controller.h"
#include "tags/tags_test_support.h"
#include "tags/views/tag_chips.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

using testing::eventually;
using testing::ViewHost;

// Each test gets its own directory, database and list of submitted names. The ViewHost is a local
// of the test body, so the widgets are gone before the fixture members their callbacks use.
class TagInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme is application-wide and the screenshot helper leaves it dark, so each test
        // starts by putting light back.
        applyApplicationTheme(false);
        // Three kinds contain "ra" in some case and "Sick" does not. One of the three has no
        // custom name, so it can only be found and shown by its type code. The colours come in
        // three notations: with a hash, with 0x and as plain digits.
        for (const AbstractTag &k : {AbstractTag{"custom_Race", "Race", QStringLiteral("Race"), "zavoriz", "#ff2196f3"},
                                     AbstractTag{"trace", "trace", QStringLiteral("Trail race"), "zavoriz", "0xff4caf50"},
                                     AbstractTag{"tag_generic_rac", "tag_generic_rac", std::nullopt, "oura", "4294198070"},
                                     AbstractTag{"sick", "sick", QStringLiteral("Sick"), "zavoriz", "0xffe91e63"}})
            insertAbstractTag(db, k).waitForFinished();
    }

    // A field inside a provider, once the provider's controller holds the kinds.
    TagInputField *makeField(ViewHost &host)
    {
        // The field must sit inside the widget handed to the provider, because
        // TagProvider::maybeOf starts from the field to find its controller.
        auto *content = new QWidget;
        auto *layout = new QHBoxLayout(content);
        auto *field = new TagInputField([this](const QString &name) { submitted << name; }, 120, content);
        layout->addWidget(new QLabel(QStringLiteral("Tags:")));
        layout->addWidget(field);
        layout->addStretch(1);
        auto *provider = new TagProvider(content, nullptr, &db);
        host.layout->addWidget(provider);
        host.layout->addStretch(1);
        EXPECT_EQ(TagProvider::maybeOf(field), nullptr); // not ready yet
        // Kinds load asynchronously, and text typed before they arrive would have nothing to
        // match. EXPECT is used because gtest's ASSERT macros need a function returning void, so a
        // timeout is reported and the field is still returned.
        EXPECT_TRUE(eventually([&] {
            TagController *c = TagProvider::maybeOf(field);
            return c && c->abstractTags().size() == 4;
        }));
        return field;
    }

    // Declared before the database, so it is destroyed after it and the folder outlives the files
    // opened there.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    QStringList submitted;
};

TEST_F(TagInput, SubmitsTheTrimmedNameAndIgnoresBlanks)
{
    ViewHost host(500, 320);
    TagInputField *field = makeField(host);
    field->addButton()->click();
    ASSERT_TRUE(field->isExpanded());
    // Blank text submits nothing and leaves the field open, unlike the padded name below, which
    // arrives as "Race", folds the field and empties it.
    field->lineEdit()->setText(QStringLiteral("   "));
    field->submit();
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_TRUE(field->isExpanded());
    field->lineEdit()->setText(QStringLiteral("  Race  "));
    field->saveButton()->click();
    EXPECT_EQ(submitted, QStringList{QStringLiteral("Race")});
    EXPECT_FALSE(field->isExpanded());
    EXPECT_TRUE(field->lineEdit()->text().isEmpty());
}

TEST_F(TagInput, TypingOffersKindsContainingTheTextInAnyCase)
{
    ViewHost host(500, 360);
    TagInputField *field = makeField(host);
    field->expand();
    field->lineEdit()->setText(QStringLiteral("RA"));
    // No wait here: the kinds are already loaded, and the list is expected to open within the
    // setText call.
    ASSERT_TRUE(field->isShowingSuggestions());
    QStringList names;
    for (const AbstractTag &k : field->suggestions())
        names << k.customName.value_or(k.tagTypeCode);
    // The order is part of the check. "RA" matches "Race", the end of "Trail race" and the code
    // "tag_generic_rac".
    EXPECT_EQ(names, (QStringList{QStringLiteral("Race"), QStringLiteral("Trail race"), QStringLiteral("tag_generic_rac")}));
    EXPECT_EQ(field->suggestionList()->findChildren<TagChipSquared *>().size(), 3);
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_input"));
    // The open list follows the theme switch (the screenshot helper ends dark).
    EXPECT_TRUE(field->suggestionList()->styleSheet().contains(cssColor(currentTheme().surface)));
    applyApplicationTheme(false);
    field->lineEdit()->clear();
    EXPECT_FALSE(field->isShowingSuggestions());
}

TEST_F(TagInput, ClickingASuggestionSubmitsItsNameWithoutAKeyPress)
{
    ViewHost host(500, 360);
    TagInputField *field = makeField(host);
    field->expand();
    field->lineEdit()->setText(QStringLiteral("sic"));
    ASSERT_TRUE(field->isShowingSuggestions());
    // Only "Sick" contains "sic", so the first chip found belongs to the single row. The row
    // around the chip takes the click.
    QWidget *row = field->suggestionList()->findChild<TagChipSquared *>()->parentWidget();
    // Only a release is sent, with no press before it. The held-buttons argument is NoButton
    // because the left button is already up at that point.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), row->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &release);
    EXPECT_TRUE(field->isExpanded()); // not folded before the selection
    ASSERT_TRUE(eventually([&] { return !submitted.isEmpty(); }));
    EXPECT_EQ(submitted, QStringList{QStringLiteral("Sick")});
    EXPECT_FALSE(field->isExpanded());
}

// The list hangs 35 pixels below the field wherever the field goes while it is open: scrolled
// with the page it sits in (and out of sight with it), or moved by a resized window.
TEST_F(TagInput, TheOpenListFollowsTheFieldWhenItsPageScrolls)
{
    ViewHost host(500, 300);
    auto *scroll = new QScrollArea;
    // The page takes the viewport's width, so narrowing the window later shifts the right-aligned
    // field. The 150 and 600 pixels of spacing make the page taller than the 300-pixel window, so
    // it can scroll.
    scroll->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addSpacing(150);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    auto *field = new TagInputField([this](const QString &name) { submitted << name; }, 120, content);
    row->addStretch(1); // on the right: a narrower window moves it
    row->addWidget(field);
    column->addWidget(new TagProvider(content, nullptr, &db));
    column->addSpacing(600);
    scroll->setWidget(page);
    host.layout->addWidget(scroll);
    ASSERT_TRUE(eventually([&] {
        TagController *c = TagProvider::maybeOf(field);
        return c && c->abstractTags().size() == 4;
    }));
    field->expand();
    field->lineEdit()->setText(QStringLiteral("ra"));
    ASSERT_TRUE(field->isShowingSuggestions());
    // Computed anew on each call, in window coordinates, so it gives where the list belongs at
    // that moment.
    const auto below = [&] { return field->lineEdit()->mapTo(host.window.get(), QPoint(0, 35)); };
    EXPECT_EQ(field->suggestionList()->pos(), below());

    const QPoint before = below();
    scroll->verticalScrollBar()->setValue(100);
    // Proves that the field really moved; otherwise the next check would pass with a list that
    // stayed put.
    ASSERT_NE(below(), before);
    EXPECT_TRUE(eventually([&] { return field->suggestionList()->pos() == below(); }))
        << field->suggestionList()->pos().y() << " " << below().y();

    // Scrolled out of sight, the field takes its list with it; back in sight, the list is back.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(eventually([&] { return !field->suggestionList()->isVisible(); }));
    scroll->verticalScrollBar()->setValue(100);
    EXPECT_TRUE(eventually([&] { return field->suggestionList()->isVisible(); }));

    const QPoint scrolled = below();
    host.window->resize(400, 300);
    // The layout may settle after resize returns, so the test waits for the field to move before
    // asking whether the list followed.
    ASSERT_TRUE(eventually([&] { return below() != scrolled; }));
    EXPECT_TRUE(eventually([&] { return field->suggestionList()->pos() == below(); }));
}

TEST_F(TagInput, WithoutAProviderItIsAPlainNameInput)
{
    ViewHost host(400, 200);
    QStringList names;
    auto *field = new TagInputField([&](const QString &n) { names << n; }, 100);
    host.layout->addWidget(field);
    field->expand();
    field->lineEdit()->setText(QStringLiteral("Race"));
    // "Race" is in the database, but without a provider the field has no kinds to offer.
    // Submitting still works.
    EXPECT_FALSE(field->isShowingSuggestions());
    field->submit();
    EXPECT_EQ(names, QStringList{QStringLiteral("Race")});
}

TEST_F(TagInput, CancelFoldsTheFieldAndDropsTheText)
{
    ViewHost host(400, 200);
    TagInputField *field = makeField(host);
    field->expand();
    field->lineEdit()->setText(QStringLiteral("Ra"));
    field->cancelButton()->click();
    EXPECT_FALSE(field->isExpanded());
    EXPECT_FALSE(field->isShowingSuggestions());
    EXPECT_TRUE(submitted.isEmpty());
}

TEST_F(TagInput, LeavingTheFieldWithoutSuggestionsFoldsItAMomentLaterAndDropsTheText)
{
    ViewHost host(400, 200);
    TagInputField *field = makeField(host);
    field->expand();
    // No kind contains "zz", so no list is open when the focus leaves.
    field->lineEdit()->setText(QStringLiteral("zz"));
    ASSERT_FALSE(field->isShowingSuggestions());
    // Sent straight to the line edit, so the test does not depend on the window holding real
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field->lineEdit(), &out);
    EXPECT_TRUE(field->isExpanded()); // not at once: a click on a suggestion comes first
    EXPECT_TRUE(eventually([&] { return !field->isExpanded(); }));
    EXPECT_TRUE(submitted.isEmpty());
    // Reopened to show that the text was dropped and not merely hidden by the fold.
    field->expand();
    EXPECT_TRUE(field->lineEdit()->text().isEmpty());
}

TEST_F(TagInput, DeletingTheWholeTextHidesTheSuggestions)
{
    ViewHost host(400, 200);
    TagInputField *field = makeField(host);
    field->expand();
    field->lineEdit()->setText(QStringLiteral("ra"));
    ASSERT_TRUE(eventually([&] { return field->isShowingSuggestions(); }));
    // Emptying the text closes only the list. Unlike cancelling, it leaves the field expanded for
    // another name.
    field->lineEdit()->setText(QString());
    EXPECT_FALSE(field->isShowingSuggestions());
    EXPECT_TRUE(field->isExpanded());
}

} // namespace
} // namespace zavoriz
