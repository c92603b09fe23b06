// Everything the FIT reader gives, on the real files of the fixtures and on copies of them with
// bytes changed, cut short or chained, must stay what it was: every decoded record and value
// (through the field objects and through the in-place reads), every error (kind, text, byte
// offset), the records a visitor sees before a failure, the bytes encoded again, and every
// imported session with its samples. Each input's account is kept as a hash in
// tests/fixtures/fit/read_golden.txt, written by an earlier reader, and the same for a sample of
// the import's fuzz corpus in read_golden_corpus.txt; with ZAVORIZ_WRITE_FIT_READ_GOLDEN=1 the test writes
// the file anew instead of comparing. Copies with their fields' base types changed are in
// read_golden_types.txt, copies with their records' times given in other ways in read_golden_times.txt, both
// written by the accounts of fit_read_account.h built with the earlier decoder alone (they need no Qt).
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/fit_read_account.h"
#include "training/fit/fit_read_golden_types.h"
#include "training/fit/fit_sample_file.h"
#include "training/fit/import/fit_parser.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <bit>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using fitgolden::Account;
using fitgolden::Bytes;
using fitgolden::decodeAccount;
using fitgolden::visitAccount;

using Input = fitgolden::NamedBytes;

// The real files of the fixtures, in name order within each folder.
std::vector<Input> fixtureFiles()
{
    std::vector<Input> files;
    for (zavoriz::testing::FixtureFile &file : zavoriz::testing::fitFixtureFiles())
        files.push_back({std::move(file.name), std::move(file.bytes)});
    return files;
}

std::vector<Input> inputs()
{
    std::vector<Input> files = fixtureFiles();
    files.push_back({"generated_activity", fittest::makeActivityFile(900)});
    std::vector<Input> out = files;
    for (const Input &f : files) {
        for (uint32_t seed = 1; seed <= 14; ++seed)
            out.push_back(
                {f.name + "/changed_" + std::to_string(seed), fitgolden::mutated(f.bytes, seed, seed <= 12)});
        for (int k = 1; k <= 6; ++k) {
            const size_t cut = f.bytes.size() * size_t(k) / 7;
            out.push_back({f.name + "/cut_" + std::to_string(cut),
                           Bytes(f.bytes.begin(), f.bytes.begin() + long(cut))});
        }
    }
    // Chained parts: two whole files back to back, and a whole one followed by a cut one.
    for (size_t i = 0; i + 1 < files.size(); i += 2) {
        Bytes chained = files[i].bytes;
        chained.insert(chained.end(), files[i + 1].bytes.begin(), files[i + 1].bytes.end());
        out.push_back({files[i].name + "+" + files[i + 1].name, chained});
        chained.resize(files[i].bytes.size() + files[i + 1].bytes.size() / 2);
        out.push_back({files[i].name + "+half", chained});
    }
    return out;
}

template <typename T> void addSeries(Account &a, const zavoriz::SampleSeries<T> &series)
{
    a.add(int64_t(series.size()));
    for (const auto &[ms, v] : series) {
        a.add(int64_t(ms));
        if constexpr (std::is_same_v<T, zavoriz::GeoPosition>) {
            a.add(v.lat);
            a.add(v.lng);
        } else {
            a.add(double(v));
        }
    }
    a.line();
}

std::string importAccount(const Bytes &bytes)
{
    Account a;
    const zavoriz::ActivityParseResult r = zavoriz::parseFit(std::span<const uint8_t>(bytes));
    for (const QString &text : {r.skipReason, r.error, r.reason, r.recovered, r.recoveredDetail})
        a.add(text.toStdString());
    a.add(int64_t(r.damaged));
    a.line();
    if (!r.session)
        return a.hash();
    a.add(r.session->toJson().toStdString());
    a.line();
    for (const zavoriz::TrainingSubSession &sub : r.session->sessions)
        for (const zavoriz::Lap &lap : sub.laps) {
            addSeries(a, lap.hrSamples);
            addSeries(a, lap.powerSamples);
            addSeries(a, lap.altitudeSamples);
            addSeries(a, lap.positionSamples);
            addSeries(a, lap.distanceSamples);
            addSeries(a, lap.speedSamples);
            addSeries(a, lap.cadenceSamples);
            addSeries(a, lap.paceSamples);
        }
    return a.hash();
}

// The files of the import's fuzz corpus in tests/fixtures/fit/import_corpus (a sample of what
// the fuzzer grew: damaged headers, odd definitions, cut records, strange times), in name order.
std::vector<Input> corpusFiles()
{
    std::vector<Input> files;
    const QDir dir(zavoriz::testing::fixturePath(QStringLiteral("fit/import_corpus")));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        files.push_back({name.toStdString(), Bytes(content.begin(), content.end())});
    }
    return files;
}

// Each input's decoded, visited and imported accounts against the golden file `name` (in UTC,
// where the sessions were written); with ZAVORIZ_WRITE_FIT_READ_GOLDEN=1 it writes the file anew.
void expectEverythingAsBefore(const std::vector<Input> &all, const QString &name, size_t least)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC),
        summer(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);
    if (zone.offsetFromUtc(winter) != 0 || zone.offsetFromUtc(summer) != 0)
        GTEST_SKIP() << "the sessions were written in UTC; ctest runs this case with TZ=UTC";
    ASSERT_GE(all.size(), least);
    std::string made;
    for (const Input &input : all)
        made += input.name + " " + decodeAccount(input.bytes) + " " + visitAccount(input.bytes) + " " +
                importAccount(input.bytes) + "\n";
    const QString path = zavoriz::testing::fixturePath(QStringLiteral("fit/") + name);
    if (qEnvironmentVariableIsSet("ZAVORIZ_WRITE_FIT_READ_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(made.data(), qint64(made.size()));
        return;
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = golden.readAll();
    const QList<QByteArray> expectedLines = expected.split('\n');
    const QList<QByteArray> madeLines = QByteArray::fromStdString(made).split('\n');
    ASSERT_EQ(madeLines.size(), expectedLines.size());
    int differing = 0;
    for (qsizetype i = 0; i < madeLines.size(); ++i)
        if (madeLines[i] != expectedLines[i] && ++differing <= 20)
            ADD_FAILURE() << "now:    " << madeLines[i].toStdString()
                          << "\nbefore: " << expectedLines[i].toStdString();
    EXPECT_EQ(differing, 0);
}

} // namespace

TEST(FitReadGolden, EveryDecodedValueErrorAndImportedSessionStaysAsBefore)
{
    expectEverythingAsBefore(inputs(), QStringLiteral("read_golden.txt"), 300);
}

// The same accounts over the fuzz corpus sample, in read_golden_corpus.txt.
TEST(FitReadGolden, EveryDecodedValueErrorAndImportedSessionOfTheFuzzCorpusStaysAsBefore)
{
    expectEverythingAsBefore(corpusFiles(), QStringLiteral("read_golden_corpus.txt"), 250);
}

namespace {

// Each input's decoded and visited accounts against the line the earlier decoder wrote for it in
// the golden file `name` (no import: no time zone).
void expectAccountsAsBefore(const std::vector<Input> &all, const QString &name)
{
    ASSERT_GE(all.size(), 300u);
    QFile golden(zavoriz::testing::fixturePath(QStringLiteral("fit/") + name));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
    const QList<QByteArray> expected = golden.readAll().split('\n');
    ASSERT_EQ(qsizetype(all.size()) + 1, expected.size()); // the file ends in a new line
    int differing = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string made =
            all[i].name + " " + decodeAccount(all[i].bytes) + " " + visitAccount(all[i].bytes);
        if (made != expected[qsizetype(i)].toStdString() && ++differing <= 20)
            ADD_FAILURE() << "now:    " << made << "\nbefore: " << expected[qsizetype(i)].toStdString();
    }
    EXPECT_EQ(differing, 0);
}

} // namespace

// Copies whose definitions give their fields other base types: every value read in place as
// every type, sign and width, against what the decoder gave before.
TEST(FitReadGolden, EveryValueOfRetypedFieldsStaysAsBefore)
{
    expectAccountsAsBefore(fitgolden::retypedInputs(fixtureFiles()), QStringLiteral("read_golden_types.txt"));
}

// Copies whose records give their times in other ways: compressed-timestamp headers among full,
// invalid and nearly stepping timestamps, in profile and unknown messages of either byte order;
// then copies whose records name other local types, some never defined.
TEST(FitReadGolden, EveryTimeAndLocalTypeOfChangedRecordsStaysAsBefore)
{
    expectAccountsAsBefore(fitgolden::timedInputs(fixtureFiles()), QStringLiteral("read_golden_times.txt"));
}
