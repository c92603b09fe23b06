#pragma once

#include "core/value.h"
#include "core/zavoriz_widget.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace zavoriz {

class MultiSessionMap;
class MultiSessionMapWithQueryController;

// The dashboard's session map widget: a thin loading bar while its controller loads, then the
// map of the loaded sessions, or "No sessions available for the selected date range". The
// controller is the widget controller registered under the widget's id. A session's "Show
// training session" hands its domain-prefixed map to `openSession`. UI thread.
class MultiSessionMapWithQuery final : public QWidget {
    Q_OBJECT
public:
    MultiSessionMapWithQuery(const QString &widgetId, std::function<void(const Value &)> openSession = {},
                             std::optional<SessionMapOptions> mapOptions = std::nullopt, QWidget *parent = nullptr);

    MultiSessionMapWithQueryController *controller() const { return m_controller; }
    MultiSessionMap *map() const { return m_map; }
    QProgressBar *loadingBar() const { return m_loadingBar; }
    QLabel *emptyText() const { return m_emptyText; }

private:
    void render();

    MultiSessionMapWithQueryController *m_controller = nullptr;
    std::function<void(const Value &)> m_openSession;
    QProgressBar *m_loadingBar = nullptr;
    QLabel *m_emptyText = nullptr;
    MultiSessionMap *m_map = nullptr;
};

} // namespace zavoriz
