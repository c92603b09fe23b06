// The fuzz targets' entry points over their seeds and over variations of each seed made by a
// fixed random sequence (bytes flipped, cut, repeated): what the fuzzing found once stays mended.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Feeds four fuzz entry points with stored seed files and with altered copies of them, with no
// fuzzing engine needed. For each target the test loads the seeds from the folder that bears the
// target's name, passes each seed in unchanged, then passes in the set number of variations. What
// an entry point returns is not looked at, so a target passes when its calls come back. One
// generator runs through all seeds of a target, so the bytes drawn for one seed depend on the
// seeds before it.
extern "C" int fuzz_export_archive(const uint8_t *data, size_t size);
extern "C" int fuzz_provider_json(const uint8_t *data, size_t size);
extern "C" int fuzz_dashboard_import(const uint8_t *data, size_t size);
extern "C" int fuzz_http_request(const uint8_t *data, size_t size);

namespace {

using Entry = int (*)(const uint8_t *, size_t);

struct FuzzTarget {
    const char *name;
    Entry entry;
    int variations;   // per seed
};

std::vector<QByteArray> seedsOf(const char *target)
{
    std::vector<QByteArray> seeds;
    const QDir folder(QStringLiteral(ZAVORIZ_FUZZ_SEEDS_DIR "/") + QLatin1String(target));
    // Sorted by name, because the shared random sequence gives other variations if the seeds come
    // in another order.
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back(file.readAll());
    }
    return seeds;
}

QByteArray vary(const QByteArray &seed, std::mt19937 &random)
{
    QByteArray out = seed;
    // Positions are drawn from 1 to size - 1, a range that is empty below two bytes.
    if (out.size() < 2)
        return out;
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<qsizetype> at(1, out.size() - 1);   // the first byte picks the reader
    switch (kind(random)) {
    case 0:
        for (int i = 0; i < 4; ++i)
            out[at(random)] = char(random());
        break;
    case 1: out.truncate(at(random)); break;
    // Repeats up to 64 bytes from one position at another; mid() stops at the end of the data.
    case 2: out.insert(at(random), out.mid(at(random), 64)); break;
    default: out[at(random)] = char(0xFF); break;
    }
    return out;
}

class FuzzSeeds : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzSeeds, SeedsAndTheirVariationsAreReadWithoutAFault)
{
    const FuzzTarget target = GetParam();
    const std::vector<QByteArray> seeds = seedsOf(target.name);
    // Without seeds the loop below would run nothing and the test would pass.
    ASSERT_FALSE(seeds.empty()) << target.name;
    std::mt19937 random(20261217);   // the same variations on every run
    for (const QByteArray &seed : seeds) {
        target.entry(reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size()));
        for (int i = 0; i < target.variations; ++i) {
            const QByteArray input = vary(seed, random);
            target.entry(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzSeeds,
                         ::testing::Values(FuzzTarget{"export_archive", fuzz_export_archive, 40},
                                           FuzzTarget{"provider_json", fuzz_provider_json, 200},
                                           FuzzTarget{"dashboard_import", fuzz_dashboard_import, 200},
                                           FuzzTarget{"http_request", fuzz_http_request, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
