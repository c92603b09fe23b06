#pragma once

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"

#include <QLabel>
#include <QString>

#include <functional>

namespace zavoriz {

// A label whose text colour comes from the theme, again at every theme switch: a colour written
// into a label's style sheet would keep the theme it was made in. UI thread.
class ThemedLabel final : public QLabel, public KitControl {
    Q_OBJECT
public:
    using Color = std::function<QColor(const ThemeColors &)>;

    ThemedLabel(const QString &text, Color color, QWidget *parent = nullptr);
    // The theme's text colour at the opacity.
    static ThemedLabel *onSurface(const QString &text, double opacity = 1.0, QWidget *parent = nullptr);

    void refreshKitStyle() override;

private:
    Color m_color;
};

} // namespace zavoriz
