#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace zavoriz::testing {

// A ZIP file made by the test: entries in order, written with deflate.
class ZipFixture {
public:
    ZipFixture &file(const QString &name, const QByteArray &content);
    ZipFixture &directory(const QString &name);
    // A Unix symbolic link entry whose content is its target.
    ZipFixture &link(const QString &name, const QString &target);
    // The archive's bytes as a nested entry.
    QByteArray bytes() const;
    // Writes the archive; fails the test on an error.
    void write(const QString &path) const;

private:
    struct Entry {
        QString name;
        QByteArray content;
        enum class Kind { File, Directory, Link } kind = Kind::File;
    };
    std::vector<Entry> m_entries;
};

// Every file below a folder, relative paths sorted.
QStringList filesBelow(const QString &directory);
// The extraction folders of one kind in the system's temporary folder.
QStringList extractionFolders(const QString &pattern = QStringLiteral("garmin_extract_*"));

} // namespace zavoriz::testing
