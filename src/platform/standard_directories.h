#pragma once

#include <QString>

namespace zavoriz {

// The platform's standard folders. Under HOME=<tmp> every path lies inside <tmp>.
class StandardDirectories {
public:
    virtual ~StandardDirectories() = default;

    virtual QString documentsDirectory() const = 0;
    virtual QString applicationSupportDirectory() const = 0;
};

class QtStandardDirectories final : public StandardDirectories {
public:
    QString documentsDirectory() const override;
    QString applicationSupportDirectory() const override;
};

StandardDirectories &defaultStandardDirectories();

}  // namespace zavoriz
