/*
 * Shows one widget for editing in two tabs, a manual editor chosen by the widget's kind and a chat
 * made by a replaceable factory. A change proposed in the chat comes back as a map, is read into a
 * widget under the edited widget's id, and goes first to its live controller and then to the page
 * controller for saving. The panel may be rebuilt by that save, so the outcome is reported on the
 * window. The open tab and scroll positions can be taken from one panel and put into its
 * successor.
 */
#include "home/widget_edit/views/edit_widget_panel.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_tabs.h"
#include "home/home_page_controller.h"
#include "home/widgets/views/zavoriz_widget_kinds.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace zavoriz {

namespace {

// Returns a reference to one static object, created on first use, so the setter and the panels
// share the same factory.
EditWidgetPanel::ChatFactory &chatFactory()
{
    static EditWidgetPanel::ChatFactory factory;
    return factory;
}

QWidget *centredText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 8, 8, 8);
    return label;
}

} // namespace

// The constructor reads the factory, so a new one affects only panels built later. An empty
// factory gives them the unavailable text instead of a chat.
void EditWidgetPanel::setChatFactory(ChatFactory factory)
{
    chatFactory() = std::move(factory);
}

EditWidgetPanel::EditWidgetPanel(HomePageController &controller, ZavorizWidget widget, QString dashboard,
                                 std::function<void()> onClose, bool showHeader, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_widget(std::move(widget)),
      m_dashboard(std::move(dashboard))
{
    setObjectName(QStringLiteral("EditWidgetPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    if (showHeader) {
        auto *header = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Edit widget"));
        title->setFont(textFont(TextStyle::LargeTitle));
        header->addWidget(title);
        header->addStretch(1);
        auto *close = new KitButton(KitButton::Kind::Icon, QString(), [onClose] {
            if (onClose)
                onClose();
        });
        close->setObjectName(QStringLiteral("editWidgetPanelClose"));
        close->setGlyph(materialIcon("close"));
        close->setRequestedIconSize(16);
        header->addWidget(close);
        column->addLayout(header);
    }
    m_tabs = new ZavorizTabs;
    m_tabs->setTabBarHeight(56);

    // A kind can lack an entry or an editor function, and graphs are excluded even if they have
    // one; in these cases no editor is created.
    const ZavorizWidgetKind *kind = zavorizWidgetKind(m_widget.type);
    if (kind && kind->createEditor && m_widget.type != ZavorizWidgetType::Graph)
        m_editor = kind->createEditor(m_widget, m_dashboard);
    // Tests the pointer and not the kind again, so an editor function that returns null also leads
    // to the fixed text.
    if (m_editor) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *holder = new QWidget;
        auto *holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(16, 16, 16, 16);
        holderColumn->addWidget(m_editor);
        scroll->setWidget(holder);
        m_tabs->addTab(QStringLiteral("Manual Edit"), scroll);
    } else {
        m_tabs->addTab(QStringLiteral("Manual Edit"), centredText(QStringLiteral("Can't edit this widget")));
    }

    QWidget *chat = nullptr;
    // The chat becomes a child of this panel through the layouts below, so the captured pointer
    // stays valid as long as the chat exists. A null result is replaced by the text.
    if (const ChatFactory &factory = chatFactory())
        chat = factory(m_widget, [this](const Value &map) { acceptChange(map); });
    if (!chat)
        chat = centredText(QStringLiteral("The assistant is not available."));
    auto *chatHolder = new QWidget;
    auto *chatColumn = new QVBoxLayout(chatHolder);
    chatColumn->setContentsMargins(16, 16, 16, 16);
    chatColumn->addWidget(chat);
    m_tabs->addTab(QStringLiteral("AI Chat"), chatHolder);
    column->addWidget(m_tabs, 1);
}

EditWidgetPanel::ViewState EditWidgetPanel::viewState() const
{
    // Positions are stored in the order findChildren() returns the scroll areas and matched by
    // index on restoring, so both panels need to be built alike.
    ViewState state;
    state.tab = m_tabs->currentIndex();
    for (const QScrollArea *scroll : findChildren<QScrollArea *>())
        state.scrolls << scroll->verticalScrollBar()->value();
    return state;
}

void EditWidgetPanel::restoreViewState(const ViewState &state)
{
    m_tabs->setCurrentIndex(state.tab);
    const QList<QScrollArea *> scrolls = findChildren<QScrollArea *>();
    // The smaller count is used: with three saved positions and two scroll areas, the first two
    // are restored.
    for (int i = 0; i < std::min(scrolls.size(), state.scrolls.size()); ++i) {
        const int value = state.scrolls[i];
        QScrollBar *bar = scrolls[i]->verticalScrollBar();
        // A new scroll bar already stands at 0.
        if (value <= 0)
            continue;
        // The new column has no height yet: the position is taken as soon as it can be.
        auto reached = std::make_shared<QMetaObject::Connection>();
        *reached = connect(bar, &QScrollBar::rangeChanged, bar, [bar, value, reached](int, int maximum) {
            // With 400 saved and a range that grows to 250 and then to 600, the bar moves to 250,
            // then to 400, and the connection is dropped so later range changes leave the user's
            // scrolling alone. The handle is shared because it exists only after connect() has
            // returned.
            bar->setValue(std::min(value, maximum));
            if (maximum >= value)
                disconnect(*reached);
        });
        // Covers a bar that already has its range; otherwise the value is clamped to the present
        // maximum and the handler above catches up.
        bar->setValue(value);
    }
}

void EditWidgetPanel::acceptChange(const Value &widgetMap)
{
    const ZavorizWidget proposed = ZavorizWidget::fromMap(widgetMap);
    // A map that does not read stops here, before any controller has been given it.
    if (proposed.isFallback()) {
        getLogger(QStringLiteral("EditWidgetPanel"))
            .error(QStringLiteral("The proposed widget does not read: ") + proposed.readError());
        showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                 QStringLiteral("The proposed widget could not be read"));
        return;
    }
    // The edited widget's id replaces the proposed one, so the change applies to this widget
    // whatever id the map carried.
    const ZavorizWidget changed = proposed.copyWith({.id = m_widget.id});
    // The live controller, if one is registered under this id, gets the change before the save has
    // finished; with none registered, only the save follows.
    if (auto *widgetController =
            ServiceRegistry::instance().find<AbstractZavorizWidgetController>(changed.id))
        widgetController->updateWidget(changed);
    // The panel is rebuilt when the save replaces the record: the notice goes to the window.
    QPointer<QWidget> window = this->window();
    // Both continuations run in the context of the page controller, because the panel may be gone
    // by then. They capture only the guarded window pointer, which turns null when the window is
    // destroyed, and the notice is then dropped.
    onFailedIn(
        thenIn(m_controller.modifyWidget(changed), &m_controller,
               [window] {
                   if (window)
                       showZavorizSuccessSnackbar(window, QStringLiteral("Success"),
                                                  QStringLiteral("Widget updated successfully"));
               }),
        &m_controller, [window](const std::exception &failure) {
            if (window)
                showZavorizErrorSnackbar(window, QStringLiteral("Error"),
                                         QStringLiteral("Error saving dashboard: ") +
                                             QString::fromUtf8(failure.what()));
        });
}

} // namespace zavoriz

#include "moc_edit_widget_panel.cpp"
