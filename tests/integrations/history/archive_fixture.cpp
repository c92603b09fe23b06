/*
 * Builds ZIP files for tests. Chained calls collect entries in memory and nothing touches the disk
 * until write() turns them into an archive with libzip, in the order they were added. bytes() goes
 * through write() too, by way of a temporary file, so its result can become the content of an
 * entry in another fixture. Two free functions list what an extraction left on disk.
 */
#include "integrations/history/archive_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <cstring>

namespace zavoriz::testing {

ZipFixture &ZipFixture::file(const QString &name, const QByteArray &content)
{
    m_entries.push_back({name, content, Entry::Kind::File});
    return *this;
}

ZipFixture &ZipFixture::directory(const QString &name)
{
    m_entries.push_back({name, {}, Entry::Kind::Directory});
    return *this;
}

ZipFixture &ZipFixture::link(const QString &name, const QString &target)
{
    m_entries.push_back({name, target.toUtf8(), Entry::Kind::Link});
    return *this;
}

void ZipFixture::write(const QString &path) const
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "cannot create " << path.toStdString();
    for (const Entry &entry : m_entries) {
        const QByteArray name = entry.name.toUtf8();
        zip_int64_t index = -1;
        if (entry.kind == Entry::Kind::Directory) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip frees the copy when the archive is written.
            void *copy = std::malloc(size_t(std::max<qsizetype>(entry.content.size(), 1)));
            std::memcpy(copy, entry.content.constData(), size_t(entry.content.size()));
            zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(entry.content.size()), 1);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
            // The archive takes over the source only when the add succeeds; after a failed one it
            // still belongs to this code.
            if (index < 0)
                zip_source_free(source);
        }
        ASSERT_GE(index, 0) << zip_strerror(archive);
        // The Unix mode sits in the upper 16 bits of the attributes: S_IFLNK | 0777 is 0xA1FF,
        // stored as 0xA1FF0000. Without it the entry would be a plain file holding the target's
        // path.
        if (entry.kind == Entry::Kind::Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

QByteArray ZipFixture::bytes() const
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("nested.zip"));
    write(path);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QStringList filesBelow(const QString &directory)
{
    QStringList files;
    QDirIterator it(directory, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir root(directory);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    files.sort();
    return files;
}

QStringList extractionFolders(const QString &pattern)
{
    // tempPath() follows TMPDIR, so a test that redirects it sees its own folders here.
    return QDir(QDir::tempPath()).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace zavoriz::testing
