#pragma once

#include "common_components/theme/views/application_theme.h"

#include <functional>
#include <utility>

namespace zavoriz {

// A plain Qt widget that re-applies its colours (style sheet, palette) whenever the kit restyles:
// on every theme switch and when its window crosses the mobile-size width. The restyle function
// runs once at construction time too. UI thread.
template <typename Widget>
class KitThemed final : public Widget, public KitControl {
public:
    template <typename... Args>
    explicit KitThemed(std::function<void(Widget *)> restyle, Args &&...args)
        : Widget(std::forward<Args>(args)...), m_restyle(std::move(restyle))
    {
        refreshKitStyle();
    }

    void refreshKitStyle() override
    {
        if (m_restyle)
            m_restyle(this);
    }

private:
    std::function<void(Widget *)> m_restyle;
};

}  // namespace zavoriz
