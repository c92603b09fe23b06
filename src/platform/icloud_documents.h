#pragma once

#include <QString>

#include <optional>

namespace zavoriz {

// The documents folder of the app's iCloud container. On this platform it is the folder named
// by the environment variable ZAVORIZ_ICLOUD_DIR, and iCloud is available exactly when that
// folder exists. Any thread may call it.
class ICloudDocuments {
public:
    virtual ~ICloudDocuments() = default;

    // The documents path, or nullopt when iCloud gives none.
    virtual std::optional<QString> documentsPath() const = 0;
    virtual bool isAvailable() const = 0;
};

class EnvironmentICloudDocuments final : public ICloudDocuments {
public:
    std::optional<QString> documentsPath() const override;
    bool isAvailable() const override;
};

// A fixed folder (tests and tools); an empty path means iCloud is unavailable.
class FolderICloudDocuments final : public ICloudDocuments {
public:
    explicit FolderICloudDocuments(QString folder) : m_folder(std::move(folder)) {}

    std::optional<QString> documentsPath() const override;
    bool isAvailable() const override;

private:
    QString m_folder;
};

ICloudDocuments &defaultICloudDocuments();

} // namespace zavoriz
