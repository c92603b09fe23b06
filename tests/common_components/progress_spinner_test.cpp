#include "common_components/views/zavoriz_progress_spinner.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"

#include <gtest/gtest.h>

#include <QImage>

namespace zavoriz {
namespace {

class ProgressSpinnerTheme : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { applyApplicationTheme(true); }
};

// Without a colour of its own the arc takes the primary colour of the theme in use when it is
// drawn, so a spinner made before a theme switch follows it.
TEST_P(ProgressSpinnerTheme, DrawsInThePrimaryColourOfTheCurrentTheme)
{
    applyApplicationTheme(!GetParam());
    ZavorizProgressSpinner spinner(40, 4);
    applyApplicationTheme(GetParam());
    const QImage image = spinner.grab().toImage();
    // The arc starts at three o'clock and turns three quarters through twelve: the top middle
    // of the stroke lies on it.
    const QColor drawn = image.pixelColor(image.width() / 2, int(image.height() * 2.5 / 40));
    EXPECT_EQ(drawn.rgb(), currentTheme().primary.rgb()) << drawn.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, ProgressSpinnerTheme, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "to_dark" : "to_light"); });

} // namespace
} // namespace zavoriz
