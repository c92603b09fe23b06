#pragma once

#include "common_components/date_format_source.h"
#include "core/service_registry.h"

#include <memory>

namespace zavoriz::testing {

// The date format the user chose in the settings, as the root view registers it.
class FixedDateFormat final : public DateFormatSource {
public:
    explicit FixedDateFormat(QString pattern) : m_pattern(std::move(pattern)) {}
    QString dateFormat() const override { return m_pattern; }
    // As a change in the settings: listeners are told.
    void setPattern(QString pattern)
    {
        m_pattern = std::move(pattern);
        emit dateFormatChanged();
    }

private:
    QString m_pattern;
};

// Registers a fixed date format for the scope's length (none for an empty pattern).
class ScopedDateFormat {
public:
    explicit ScopedDateFormat(const QString &pattern)
    {
        ServiceRegistry::instance().unregister<DateFormatSource>();
        if (!pattern.isEmpty())
            ServiceRegistry::instance().registerNow<DateFormatSource>(
                std::make_shared<FixedDateFormat>(pattern));
    }
    ~ScopedDateFormat() { ServiceRegistry::instance().unregister<DateFormatSource>(); }
    ScopedDateFormat(const ScopedDateFormat &) = delete;
    ScopedDateFormat &operator=(const ScopedDateFormat &) = delete;
};

} // namespace zavoriz::testing
