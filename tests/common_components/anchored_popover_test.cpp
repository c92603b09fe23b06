// The anchored popover while it is open: it takes the height of its content as that grows,
// follows its trigger when the page's layout moves it, and closes when its trigger's page is
// left, the trigger is hidden or it goes away. A real window of the default size under the
// offscreen platform.

#include "common_components/popover_controller.h"
#include "common_components/views/anchored_popover.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace zavoriz {
namespace {

// A page holding a spacer above the trigger, on a stack with a second page.
struct Scene {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStackedWidget *stack = nullptr;
    QWidget *spacer = nullptr;
    QPointer<QPushButton> anchor;
    QWidget *content = nullptr;
    PopoverController controller;
    QPointer<AnchoredPopover> popover;

    Scene()
    {
        window->resize(1000, 800);
        auto *outer = new QVBoxLayout(window.get());
        outer->setContentsMargins(0, 0, 0, 0);
        stack = new QStackedWidget(window.get());
        outer->addWidget(stack);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        spacer = new QWidget(page);
        spacer->setFixedHeight(100);
        column->addWidget(spacer);
        anchor = new QPushButton(QStringLiteral("Filters"), page);
        column->addWidget(anchor, 0, Qt::AlignRight);
        column->addStretch(1);
        stack->addWidget(page);
        stack->addWidget(new QLabel(QStringLiteral("Another page")));
        content = new QWidget;
        new QVBoxLayout(content);
        addRows(2);
        popover = new AnchoredPopover(controller, anchor, content, {540, QWIDGETSIZE_MAX, false});
        window->show();
        QApplication::processEvents();
        controller.show();
        QApplication::processEvents();
    }

    void addRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *row = new QLabel(QStringLiteral("Chip %1").arg(i), content);
            row->setFixedHeight(40);
            content->layout()->addWidget(row);
        }
    }

    int wantedHeight() const { return content->sizeHint().height() + 2; }

    // Under the trigger, left-aligned with it as far as the window's right edge allows.
    bool underAnchor() const
    {
        const QPoint below = anchor->mapTo(window.get(), QPoint(0, anchor->height() + 4));
        const int x = qBound(8, below.x(), window->width() - popover->width() - 8);
        return popover->geometry().topLeft() == QPoint(x, below.y());
    }
};

struct FollowCase {
    const char *name;
    std::function<void(Scene &)> change;
    std::function<bool(const Scene &)> reached;
};

void PrintTo(const FollowCase &c, std::ostream *out)
{
    *out << c.name;
}

class AnchoredPopoverFollows : public ::testing::TestWithParam<FollowCase> {};

TEST_P(AnchoredPopoverFollows, ItsContentAndItsAnchor)
{
    Scene scene;
    ASSERT_TRUE(scene.popover->isVisible());
    ASSERT_EQ(scene.popover->height(), scene.wantedHeight());
    ASSERT_TRUE(scene.underAnchor());
    GetParam().change(scene);
    // The layouts move and resize what the change asks for before the popover is looked at.
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return GetParam().reached(scene); }, 5000)) << GetParam().name;
}

bool closed(const Scene &s)
{
    return !s.controller.isOpen() && (!s.popover || !s.popover->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnchoredPopoverFollows,
    ::testing::Values(FollowCase{"content grows", [](Scene &s) { s.addRows(8); },
                                 [](const Scene &s) {
                                     return s.popover->isVisible() &&
                                            s.popover->height() == s.wantedHeight() &&
                                            s.popover->height() > 10 * 40;
                                 }},
                      FollowCase{"anchor moved by its layout",
                                 [](Scene &s) { s.spacer->setFixedHeight(300); },
                                 [](const Scene &s) { return s.popover->isVisible() && s.underAnchor(); }},
                      FollowCase{"window resized", [](Scene &s) { s.window->resize(1200, 800); },
                                 [](const Scene &s) { return s.popover->isVisible() && s.underAnchor(); }},
                      FollowCase{"page left", [](Scene &s) { s.stack->setCurrentIndex(1); }, closed},
                      FollowCase{"anchor hidden", [](Scene &s) { s.anchor->hide(); }, closed},
                      FollowCase{"anchor gone", [](Scene &s) { delete s.anchor; },
                                 [](const Scene &s) { return s.popover.isNull(); }}),
    [](const ::testing::TestParamInfo<FollowCase> &info) {
        return QString::fromLatin1(info.param.name).remove(QLatin1Char(' ')).toStdString();
    });

} // namespace
} // namespace zavoriz
