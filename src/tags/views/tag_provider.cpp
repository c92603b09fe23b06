/*
 * Creates a TagController, initialises it asynchronously and swaps a placeholder for the child
 * view when that is done. The controller waits in m_pending, where controller() and maybeOf() do
 * not see it, and moves to m_controller on completion. Views below find it by walking up their
 * parents, and controllerReady tells them when to look.
 */
#include "tags/views/tag_provider.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_icon_svg.h"
#include "data/database.h"
#include "tags/tag_controller.h"
#include "utils/when_done.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

TagProvider::TagProvider(QWidget *child, QWidget *placeholder, ZavorizDatabase *database, QWidget *parent)
    : QWidget(parent),
      m_database(database ? *database : ServiceRegistry::instance().get<ZavorizDatabase>()),
      m_child(child),
      m_placeholder(placeholder ? placeholder : loadingPlaceholder()),
      m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_child);
    m_stack->setCurrentWidget(m_placeholder);
    m_pending = std::make_unique<TagController>(m_database);
    QFuture<void> initialized = m_pending->initialize();
    // Runs only while the provider exists; the pending controller dies with it otherwise.
    whenDone(initialized, this, [this] {
        // The controller is installed before the signal, so a slot that calls maybeOf() already
        // finds it.
        m_controller = std::move(m_pending);
        m_stack->setCurrentWidget(m_child);
        emit controllerReady();
    });
}

// Defined here because unique_ptr needs the complete TagController to delete it, and the header
// only declares that class.
TagProvider::~TagProvider() = default;

TagController *TagProvider::maybeOf(const QWidget *widget)
{
    // The search starts at the widget itself and stops at the first provider, even if that one is
    // not ready.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *provider = qobject_cast<const TagProvider *>(w))
            return provider->controller();
    }
    return nullptr;
}

QWidget *TagProvider::loadingPlaceholder()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *bike = new ZavorizIconSvgAnimated(ZavorizSvgVariant::Bike);
    layout->addWidget(bike, 0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("Loading settings..."));
    text->setFont(textFont(TextStyle::MediumBody));
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace zavoriz

#include "moc_tag_provider.cpp"
