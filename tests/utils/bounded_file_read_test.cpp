/*
 * Checks a file read that is limited to a number of bytes. Each case leaves its path empty or puts
 * a folder or a file of an exact size there, reads it once and compares the status, the error text
 * and the bytes. Bytes come back only with the status Read. Further tests cover a file that
 * reports no size and the text form of byte counts.
 */
#include "utils/bounded_file_read.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

struct BoundedReadCase {
    const char *name;
    qint64 fileBytes; // -1: no file; -2: a folder
    qint64 maxBytes;
    BoundedFileRead::Status status;
    const char *error; // a part of the error, empty for none
};

class ReadFileUpTo : public ::testing::TestWithParam<BoundedReadCase> {
protected:
    // GoogleTest builds a new fixture for each case, so each starts with an empty folder that goes
    // away with it.
    QTemporaryDir dir;
};

TEST_P(ReadFileUpTo, ReadsAFileWithinTheBoundAndRefusesOnePastItUnread)
{
    const BoundedReadCase &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("file.json"));
    if (c.fileBytes == -2) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else if (c.fileBytes >= 0) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // At most 64 real bytes are written; the resize below sets the exact length, so the 500
        // MiB case costs almost no writing.
        file.write(QByteArray(qsizetype(std::min<qint64>(c.fileBytes, 64)), 'x'));
        file.close();
        ASSERT_TRUE(QFile::resize(path, c.fileBytes)); // sparse beyond the first bytes
    }
    const BoundedFileRead read = readFileUpTo(path, c.maxBytes);
    EXPECT_EQ(read.status, c.status);
    EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.error))) << read.error.toStdString();
    // For a read file the length alone is compared, not the content.
    if (c.status == BoundedFileRead::Status::Read)
        EXPECT_EQ(read.bytes.size(), c.fileBytes);
    else
        EXPECT_TRUE(read.bytes.isEmpty());
    if (c.status == BoundedFileRead::Status::TooLarge || c.status == BoundedFileRead::Status::Unreadable)
        EXPECT_TRUE(read.error.startsWith(path)) << read.error.toStdString();
}

// The bound itself is still allowed: 100 bytes with a bound of 100 are read, 101 are refused.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileUpTo,
    ::testing::Values(BoundedReadCase{"missing", -1, 100, BoundedFileRead::Status::Missing, ""},
                      BoundedReadCase{"empty", 0, 100, BoundedFileRead::Status::Read, ""},
                      BoundedReadCase{"atTheBound", 100, 100, BoundedFileRead::Status::Read, ""},
                      BoundedReadCase{"oneBytePast", 101, 100, BoundedFileRead::Status::TooLarge,
                                      "is larger than 100 bytes"},
                      // 500 MiB, as a dashboard file someone made: refused without reading it.
                      BoundedReadCase{"farPast", qint64(500) << 20, qint64(10) << 20,
                                      BoundedFileRead::Status::TooLarge, "is larger than 10 MiB"},
                      BoundedReadCase{"aFolder", -2, 100, BoundedFileRead::Status::Unreadable,
                                      "cannot be read"}),
    [](const ::testing::TestParamInfo<BoundedReadCase> &info) { return info.param.name; });

// A file whose size the file system does not know (0, as for files of /proc) is counted while it
// is read: its bytes past the bound are never taken.
TEST(ReadFileUpToUnknownSize, CountsWhileReading)
{
    const BoundedFileRead small = readFileUpTo(QStringLiteral("/proc/self/status"), qint64(1) << 20);
    ASSERT_EQ(small.status, BoundedFileRead::Status::Read);
    EXPECT_GT(small.bytes.size(), 10);
    // The read above gave more than 10 bytes, so a bound of 10 has to be passed while reading.
    const BoundedFileRead refused = readFileUpTo(QStringLiteral("/proc/self/status"), 10);
    EXPECT_EQ(refused.status, BoundedFileRead::Status::TooLarge);
    EXPECT_TRUE(refused.bytes.isEmpty());
}

// The shifts give exact multiples, such as 64 << 10 = 65536 bytes for 64 KiB; 1000 is less than
// one KiB and stays in bytes.
TEST(ByteSizeText, NamesWholeUnits)
{
    EXPECT_EQ(byteSizeText(qint64(4) << 30), QStringLiteral("4 GiB"));
    EXPECT_EQ(byteSizeText(qint64(256) << 20), QStringLiteral("256 MiB"));
    EXPECT_EQ(byteSizeText(qint64(64) << 10), QStringLiteral("64 KiB"));
    EXPECT_EQ(byteSizeText(1000), QStringLiteral("1000 bytes"));
    EXPECT_EQ(byteSizeText(0), QStringLiteral("0 bytes"));
}

} // namespace
} // namespace zavoriz
