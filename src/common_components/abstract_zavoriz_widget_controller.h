#pragma once

#include "core/service_registry.h"
#include "core/zavoriz_widget.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zavoriz {

// The base of the controllers of query-driven dashboard widgets. It holds the widget's record
// (a `widget` with a widgetChanged signal) and fetches again whenever the record is updated.
// A concrete controller implements fetchData() and keeps its data in members of its own;
// it calls fetchData() through updateWidget() and publishes only answers whose fetch number is
// still the latest (isLatestFetch), so an older fetch never overwrites newer data.
// UI thread only. Registered in the service registry under this base type with the widget's id
// as tag (getOrCreateWidgetController), never under its concrete type.
class AbstractZavorizWidgetController : public QObject {
    Q_OBJECT
public:
    explicit AbstractZavorizWidgetController(ZavorizWidget widget, QObject *parent = nullptr);
    ~AbstractZavorizWidgetController() override;

    const ZavorizWidget &widget() const { return m_widget; }
    // The current record's name.
    QString title() const { return m_widget.name; }
    // The number of the newest fetch that updateWidget started (0 before the first).
    quint64 fetchNumber() const { return m_fetchNumber; }
    bool isLatestFetch(quint64 fetch) const { return fetch == m_fetchNumber; }

    // Stores the record (widgetChanged when it differs) and fetches again, also when it is equal.
    // The future ends when the fetch ends and fails with the fetch's error; the record stays.
    // Overrides copy what they keep of the record, then call this.
    virtual QFuture<void> updateWidget(const ZavorizWidget &widget);
    // Fetches again for the held record without taking it up anew, so what the controller keeps
    // of its own stays (the month a calendar was paged to, a map's chosen range). The dashboard's
    // refreshes use it.
    QFuture<void> refreshData();

    // Run by the registry when the controller is registered; concrete controllers schedule
    // their first updateWidget here.
    virtual void onInit() {}

signals:
    void widgetChanged();

protected:
    // Queries the data for the held record; `fetch` is this fetch's number.
    virtual QFuture<void> fetchData(quint64 fetch) = 0;

private:
    ZavorizWidget m_widget;
    quint64 m_fetchNumber = 0;
};

// The registry holds each widget controller under the base type and the widget's id.
class WidgetControllerTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The controller registered under `tag`, cast to T; creates and registers one with `create`
// when there is none. Throws WidgetControllerTypeError when another kind is registered there.
template <typename T>
T &getOrCreateWidgetController(ServiceRegistry &registry, const QString &tag, const std::function<std::shared_ptr<T>()> &create)
{
    if (AbstractZavorizWidgetController *found = registry.find<AbstractZavorizWidgetController>(tag)) {
        if (T *typed = dynamic_cast<T *>(found))
            return *typed;
        throw WidgetControllerTypeError("The widget controller of " + tag.toStdString() + " is of another kind");
    }
    std::shared_ptr<T> created = create();
    AbstractZavorizWidgetController &stored =
        registry.registerNow<AbstractZavorizWidgetController>(std::static_pointer_cast<AbstractZavorizWidgetController>(created), tag);
    return dynamic_cast<T &>(stored);
}

// The controller registered under `tag`, cast to T. Throws ServiceNotRegistered when there is
// none, WidgetControllerTypeError when it is of another kind.
template <typename T> T &getWidgetController(ServiceRegistry &registry, const QString &tag)
{
    AbstractZavorizWidgetController &found = registry.get<AbstractZavorizWidgetController>(tag);
    if (T *typed = dynamic_cast<T *>(&found))
        return *typed;
    throw WidgetControllerTypeError("The widget controller of " + tag.toStdString() + " is of another kind");
}

} // namespace zavoriz
