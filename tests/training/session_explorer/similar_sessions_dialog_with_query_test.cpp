/*
 * Opens the similar-sessions panel for an id, "nope", that the fresh database in a temporary
 * directory does not hold. It checks the panel right after construction, then waits for
 * isSearching() to turn false before reading the row count and the message.
 */
#include "training/session_explorer/views/similar_sessions_dialog_with_query.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "data/database.h"
#include "support/test_support.h"
#include "tags/tags_test_support.h"
#include "tags/views/tag_views_test_support.h"
#include "tags/views/similar_sessions_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::eventually;
using testing::ViewHost;

class SimilarSessionsByRoute : public ::testing::Test {
protected:
    void SetUp() override { applyApplicationTheme(false); }

    // Declared before db because members are built in order and destroyed in reverse, so the
    // directory exists before the database opens and outlasts it.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(SimilarSessionsByRoute, RouteFormShowsNoSimilarSessionsForAnUnknownSession)
{
    ViewHost host(600, 420);
    auto *panel = new SimilarSessionsDialogWithQuery(db, QStringLiteral("nope"), {});
    host.layout->addWidget(panel);
    EXPECT_FALSE(panel->view()->assignButton()->isEnabled());
    EXPECT_FALSE(panel->view()->emptyLabel()->isHidden());
    ASSERT_TRUE(eventually([&] { return !panel->isSearching(); }, 10000));
    EXPECT_EQ(panel->view()->rowCount(), 0);
    EXPECT_EQ(panel->view()->emptyLabel()->text(), QStringLiteral("No similar sessions found."));
}

} // namespace
} // namespace zavoriz
