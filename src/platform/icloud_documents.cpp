/*
 * Turns a folder name, read from the environment on each call or fixed at construction, into a
 * cleaned path if that folder exists at that moment, so availability can change between calls.
 */
#include "platform/icloud_documents.h"

#include <QDir>
#include <QFileInfo>

namespace zavoriz {

namespace {

std::optional<QString> existingFolder(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::cleanPath(path);
}

} // namespace

std::optional<QString> EnvironmentICloudDocuments::documentsPath() const
{
    return existingFolder(qEnvironmentVariable("ZAVORIZ_ICLOUD_DIR"));
}

bool EnvironmentICloudDocuments::isAvailable() const
{
    return documentsPath().has_value();
}

std::optional<QString> FolderICloudDocuments::documentsPath() const
{
    return existingFolder(m_folder);
}

bool FolderICloudDocuments::isAvailable() const
{
    return documentsPath().has_value();
}

ICloudDocuments &defaultICloudDocuments()
{
    // Built on the first call; C++ makes this initialisation safe when several threads arrive
    // together.
    static EnvironmentICloudDocuments documents;
    return documents;
}

} // namespace zavoriz
