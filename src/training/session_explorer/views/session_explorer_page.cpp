#include "training/session_explorer/views/session_explorer_page.h"

#include "core/service_registry.h"
#include "common_components/date_format_source.h"
#include "common_components/theme/theme_colors.h"
#include "data/database.h"
#include "settings/settings_repository.h"
#include "training/import/manual_import_controller.h"
#include "training/session_explorer/session_explorer_state.h"
#include "training/session_explorer/views/session_explorer_side_list.h"
#include "training/session_explorer/views/session_explorer_workbench_widget.h"
#include "utils/future_outcome.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace zavoriz {

SessionExplorerPageWithDrawer::SessionExplorerPageWithDrawer(ZavorizDatabase &database,
                                                             AbstractSettingsRepository *settings,
                                                             QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("SessionExplorerPageWithDrawer"));
    m_state = new SessionExplorerState(database, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sideList = new SessionExplorerPageSideList(*m_state);
    row->addWidget(m_sideList);
    auto *divider = new QFrame;
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(currentTheme().kitBorder.name()));
    row->addWidget(divider);
    m_workbench = new SessionExplorerWorkbenchWidget(*m_state);
    row->addWidget(m_workbench, 1);
}

SessionExplorerPageWithDrawer::~SessionExplorerPageWithDrawer() = default;

void SessionExplorerPageWithDrawer::followDateFormat(DateFormatSource &source)
{
    m_followsFormat = true;
    m_sideList->setDatePattern(source.dateFormat());
    connect(&source, &DateFormatSource::dateFormatChanged, this,
            [this, format = QPointer<DateFormatSource>(&source)] {
                if (format)
                    m_sideList->setDatePattern(format->dateFormat());
            });
}

void SessionExplorerPageWithDrawer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first time: the read runs on the database while the page draws its first frame.
    m_state->ensureLoaded();
    // The page stays built while another one is shown: the date format may have changed in the
    // settings since, so it is read each time the page shows.
    if (m_settings && !m_followsFormat)
        whenDone(settle(m_settings->loadSettings()), this, [this](Outcome<SettingsModel> loaded) {
            if (loaded.ok())
                m_sideList->setDatePattern(loaded.value->dateFormat);
        });
}

QWidget *SessionExplorerPageWithDrawer::create()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *database = registry.find<ZavorizDatabase>();
    if (!database) {
        auto *label = new QLabel(QStringLiteral("The training-session explorer needs the database."));
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
    auto *page = new SessionExplorerPageWithDrawer(*database, registry.find<AbstractSettingsRepository>());
    // The settings page tells this source when the user picks another date format.
    if (DateFormatSource *format = registry.find<DateFormatSource>())
        page->followDateFormat(*format);
    // The way in to the manual import that the sessions land from (the palette has it too).
    if (QPointer<ManualImportController> import = registry.find<ManualImportController>())
        page->sideList()->setImportAction([import] {
            if (import)
                logFailures(import->manualImportTrainingSession(), QStringLiteral("Importing training files"));
        });
    return page;
}

} // namespace zavoriz

#include "moc_session_explorer_page.cpp"
