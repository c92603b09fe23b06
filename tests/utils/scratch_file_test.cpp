#include "utils/scratch_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <csignal>
#include <sys/resource.h>

namespace zavoriz {
namespace {

// Sets TMPDIR for one test, and back after it.
class TemporaryFolderOf {
public:
    explicit TemporaryFolderOf(const QString &folder) : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderOf()
    {
        if (m_old.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }

private:
    QByteArray m_old;
};

std::vector<QByteArray> someBlocks()
{
    return {QByteArray("first"), QByteArray(), QByteArray(70000, '\x7f'), QByteArray("\0\1\2", 3),
            QByteArray("last")};
}

struct ScratchCase {
    const char *name;
    const char *folder; // under a fresh folder; "" for that folder itself
    bool isFile;        // the path names a file, not a folder
    bool expectInMemory;
};

void PrintTo(const ScratchCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScratchFileBlocks : public ::testing::TestWithParam<ScratchCase> {};

// Every block comes back as it was given, in any order, whether the bytes went to a file or
// (without a folder to put one in) stayed in memory; the file leaves no name behind.
TEST_P(ScratchFileBlocks, ComeBackAsTheyWereGiven)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8(GetParam().folder));
    if (GetParam().isFile) {
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const TemporaryFolderOf temporary(folder);
    ScratchFile scratch;
    const std::vector<QByteArray> blocks = someBlocks();
    std::vector<ScratchFile::Place> places;
    for (const QByteArray &block : blocks)
        places.push_back(scratch.append(block));
    const QStringList left = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    EXPECT_EQ(left, GetParam().isFile ? QStringList{QString::fromUtf8(GetParam().folder)} : QStringList());
    QByteArray back;
    for (size_t i = blocks.size(); i-- > 0;) {
        EXPECT_EQ(places[i].inMemory, GetParam().expectInMemory);
        ASSERT_TRUE(scratch.read(places[i], back));
        EXPECT_EQ(back, blocks[i]) << i;
    }
    qint64 total = 0;
    for (const QByteArray &block : blocks)
        total += block.size();
    EXPECT_EQ(scratch.bytesInMemory(), GetParam().expectInMemory ? total : 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, ScratchFileBlocks,
                         ::testing::Values(ScratchCase{"in_a_file", "", false, false},
                                           ScratchCase{"in_memory_without_a_folder", "missing", false, true},
                                           ScratchCase{"in_memory_where_a_file_is_no_folder", "file", true,
                                                       true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A disk that refuses a write (here a file-size limit, as a full disk would): what the file took
// stays readable there, the refused block and every later one are kept in memory.
TEST(ScratchFile, ABlockTheDiskRefusesIsKeptInMemory)
{
    ScratchFile scratch;
    const QByteArray first(500, 'a');
    const QByteArray refused(70000, 'b');
    const QByteArray later("later");
    ScratchFile::Place places[3];
    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1000, old.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        places[0] = scratch.append(first);
        places[1] = scratch.append(refused);
        places[2] = scratch.append(later);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(places[0].inMemory);
    EXPECT_TRUE(places[1].inMemory);
    EXPECT_TRUE(places[2].inMemory);
    QByteArray back;
    ASSERT_TRUE(scratch.read(places[0], back));
    EXPECT_EQ(back, first);
    ASSERT_TRUE(scratch.read(places[1], back));
    EXPECT_EQ(back, refused);
    ASSERT_TRUE(scratch.read(places[2], back));
    EXPECT_EQ(back, later);
    EXPECT_EQ(scratch.bytesInMemory(), refused.size() + later.size());
}

TEST(ScratchFile, APlaceBeyondWhatWasWrittenIsNotRead)
{
    ScratchFile scratch;
    const ScratchFile::Place place = scratch.append(QByteArray("abc"));
    QByteArray back;
    EXPECT_FALSE(scratch.read({place.offset + 1, place.size, place.inMemory}, back));
    EXPECT_FALSE(scratch.read({0, 3, true}, back)); // nothing is in memory
}

} // namespace
} // namespace zavoriz
