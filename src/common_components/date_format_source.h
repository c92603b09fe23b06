#pragma once

#include <QObject>
#include <QString>

namespace zavoriz {

// The date format the user chose, for the kit's controls that show dates. The settings'
// notifier is one and the root view registers it under this type too; without one registered,
// the controls use their own pattern. UI thread only.
class DateFormatSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString dateFormat() const = 0;

signals:
    void dateFormatChanged();
};

// The pattern of the registered source, or the kit's own dd.MM.yyyy where none is registered (a
// control shown on its own) or it holds none. UI thread.
QString registeredDateFormat();

} // namespace zavoriz
