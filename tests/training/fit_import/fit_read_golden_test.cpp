// Everything the FIT reader gives, on the real files of the fixtures and on copies of them with
// bytes changed, cut short or chained, must stay what it was: every decoded record and value
// (through the field objects and through the in-place reads), every error (kind, text, byte
// offset), the records a visitor sees before a failure, the bytes encoded again, and every
// imported session with its samples. Each input's account is kept as a hash in
// tests/fixtures/fit/read_golden.txt, written by an earlier reader; with
// ZAVORIZ_WRITE_FIT_READ_GOLDEN=1 the test writes the file anew instead of comparing.
#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"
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

using Bytes = std::vector<uint8_t>;

struct Input {
    std::string name;
    Bytes bytes;
};

// Bytes changed at a few places spread by a fixed sequence; with `fixCrc` the file CRC is made
// right again so that the decoder reads past them.
Bytes mutated(const Bytes &original, uint32_t seed, bool fixCrc)
{
    Bytes bytes = original;
    if (bytes.size() < 20)
        return bytes;
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int changes = 1 + int(next() % 6);
    for (int i = 0; i < changes; ++i) {
        const size_t at = 14 + next() % (bytes.size() - 16);
        bytes[at] = uint8_t(next());
    }
    if (fixCrc) {
        const uint16_t crc = fit::crc16({bytes.data(), bytes.size() - 2});
        bytes[bytes.size() - 2] = uint8_t(crc);
        bytes[bytes.size() - 1] = uint8_t(crc >> 8);
    }
    return bytes;
}

std::vector<Input> inputs()
{
    std::vector<Input> files;
    for (const QString &folder :
         {zavoriz::testing::fixturePath(QStringLiteral("fit")),
          zavoriz::testing::fixturePath(QStringLiteral("../training/fit/fixtures"))}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.fit")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            files.push_back({name.toStdString(), Bytes(content.begin(), content.end())});
        }
    }
    files.push_back({"generated_activity", fittest::makeActivityFile(900)});
    std::vector<Input> out = files;
    for (const Input &f : files) {
        for (uint32_t seed = 1; seed <= 14; ++seed)
            out.push_back({f.name + "/changed_" + std::to_string(seed), mutated(f.bytes, seed, seed <= 12)});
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

// The account of one input: everything it gives, folded into a hash as it is read (a word at a
// time: the test's own code is not optimised).
class Account {
public:
    void add(std::string_view text)
    {
        mix(text.size());
        for (const char c : text)
            mix(uint8_t(c));
    }
    void add(const char *text) { add(std::string_view(text)); }
    void add(const std::string &text) { add(std::string_view(text)); }
    void add(int64_t n) { mix(uint64_t(n)); }
    void add(double d) { mix(std::bit_cast<uint64_t>(d)); }
    template <typename T> void add(const std::optional<T> &v)
    {
        if (!v)
            mix(0x9e3779b97f4a7c15ull);
        else if constexpr (std::is_same_v<T, fit::FieldValue>)
            value(*v);
        else
            add(*v);
    }
    void value(const fit::FieldValue &v)
    {
        add(int64_t(v.index()));
        std::visit(
            [this](const auto &x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>)
                    add(x);
                else if constexpr (std::is_same_v<T, double>)
                    add(x);
                else
                    add(int64_t(x));
            },
            v);
    }
    void add(const fit::Error &e)
    {
        add("error");
        add(int64_t(e.kind));
        add(e.message);
        add(int64_t(e.offset));
        add(int64_t(e.truncated));
        add(int64_t(e.crcMismatch));
    }
    void line() { mix(0x0a); }

    std::string hash() const
    {
        char text[20];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_hash));
        return text;
    }

private:
    void mix(uint64_t word)
    {
        m_hash = (m_hash ^ word) * 0x100000001b3ull;
        m_hash ^= m_hash >> 29;
    }

    uint64_t m_hash = 0xcbf29ce484222325ull;
};

void addField(Account &a, const fit::Field &f)
{
    a.add(int64_t(f.id()));
    a.add(f.name());
    a.add(int64_t(f.type()));
    a.add(int64_t(f.size()));
    a.add(f.scale());
    a.add(f.offset());
    a.add(f.units());
    for (const fit::FieldValue &v : f.getValues())
        a.value(v);
    a.add(f.getValue());
}

void addMessage(Account &a, const fit::DataMessage &m)
{
    a.add(m.name());
    a.add(m.className());
    a.add(int64_t(m.globalId()));
    a.add(int64_t(m.endian()));
    a.add(int64_t(m.size()));
    a.add(int64_t(m.isDecoded()));
    a.add(m.impliedTimestamp());
    a.add(m.timestampSeconds() ? std::optional<int64_t>(*m.timestampSeconds()) : std::nullopt);
    a.line();
    std::vector<uint8_t> numbers;
    for (const fit::Field &f : m.fields()) {
        addField(a, f);
        if (f.size() != 0)
            numbers.push_back(f.id());
        a.line();
    }
    m.forEachFieldNumber([&](uint8_t number) { a.add(int64_t(number)); });
    a.line();
    // The in-place reads, of every field and of a few numbers no message has.
    for (const uint8_t n : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5),
                            uint8_t(6), uint8_t(7), uint8_t(200), uint8_t(253), uint8_t(254)})
        numbers.push_back(n);
    for (const uint8_t n : numbers) {
        a.add(int64_t(n));
        a.add(m.value(n));
        a.add(m.getInteger(n));
        a.add(m.getReal(n));
        a.add(m.getText(n));
        a.add(m.getTimestamp(n));
        for (const fit::FieldValue &v : m.getValues(n))
            a.value(v);
        const auto field = m.getField(n);
        a.add(field ? int64_t(field->size()) : int64_t(-1));
        a.line();
    }
    for (const fit::DeveloperField &d : m.developerFields()) {
        a.add(int64_t(d.developerDataIndex));
        addField(a, d.field);
        const auto again = m.getDeveloperField(d.developerDataIndex, d.field.id());
        a.add(again ? int64_t(again->field.size()) : int64_t(-1));
        a.line();
    }
    if (const fit::DefinitionMessage *d = m.definitionMessage())
        a.add(int64_t(d->globalId()));
    Bytes content;
    if (fit::Status s = m.appendBytes(content); !s)
        a.add(s.error());
    a.add(int64_t(content.size()));
    a.line();
}

// A message's filled fields, their values read in place, and its developer fields.
void addMessageBriefly(Account &a, const fit::DataMessage &m)
{
    a.add(int64_t(m.globalId()));
    a.add(int64_t(m.size()));
    a.add(m.impliedTimestamp());
    a.add(m.getTimestamp(253));
    m.forEachFieldNumber([&](uint8_t number) {
        a.add(int64_t(number));
        a.add(m.getReal(number));
        for (const fit::FieldValue &v : m.getValues(number))
            a.value(v);
    });
    for (const fit::DeveloperField &d : m.developerFields()) {
        a.add(int64_t(d.developerDataIndex));
        a.add(int64_t(d.field.id()));
        for (const fit::FieldValue &v : d.field.getValues())
            a.value(v);
    }
    a.line();
}

void addRecord(Account &a, const fit::FitRecord &r, bool briefly = false)
{
    a.add(int64_t(r.header.toByte()));
    a.add(int64_t(r.header.localId));
    a.add(int64_t(r.header.isDefinition));
    a.add(int64_t(r.header.hasDeveloperFields));
    a.add(int64_t(r.header.isTimeCompressed));
    a.add(int64_t(r.header.timeOffsetSeconds));
    if (r.isDefinition()) {
        a.add("definition");
        if (r.definition) {
            const fit::DefinitionMessage &d = *r.definition;
            a.add(int64_t(d.globalId()));
            a.add(int64_t(d.endian()));
            a.add(int64_t(d.size()));
            a.add(int64_t(d.definedDataSize()));
            a.add(int64_t(d.unknownTypeCount()));
            a.add(int64_t(d.hasDeveloperFields()));
            for (const fit::FieldDefinition &f : d.fieldDefinitions()) {
                a.add(int64_t(f.number));
                a.add(int64_t(f.size));
                a.add(int64_t(f.type));
            }
            for (const fit::DeveloperFieldDefinition &f : d.developerFieldDefinitions()) {
                a.add(int64_t(f.number));
                a.add(int64_t(f.size));
                a.add(int64_t(f.developerDataIndex));
            }
        }
        a.line();
        return;
    }
    if (briefly)
        addMessageBriefly(a, r.message);
    else
        addMessage(a, r.message);
}

void addFile(Account &a, const fit::FitFile &file)
{
    a.add(int64_t(file.header.size));
    a.add(int64_t(file.header.protocolVersion.toByte()));
    a.add(int64_t(file.header.profileVersion.value()));
    a.add(int64_t(file.header.recordsLength));
    a.add(file.header.crc ? std::optional<int64_t>(*file.header.crc) : std::nullopt);
    a.add(file.header.dataType);
    a.add(int64_t(file.crc));
    for (const fit::FitFilePart &p : file.parts) {
        a.add(int64_t(p.header.size));
        a.add(int64_t(p.header.recordsLength));
        a.add(int64_t(p.crc));
        a.add(int64_t(p.firstRecord));
        a.add(int64_t(p.recordCount));
    }
    for (const std::string &w : file.warnings)
        a.add(w);
    a.add(int64_t(file.records.size()));
    a.line();
}

std::string decodeAccount(const Bytes &bytes)
{
    Account a;
    auto decoded = fit::FitFile::fromBytes(std::span<const uint8_t>(bytes));
    if (!decoded) {
        a.add(decoded.error());
        return a.hash();
    }
    addFile(a, decoded.value());
    for (const fit::FitRecord &r : decoded->records)
        addRecord(a, r);
    a.add(int64_t(decoded->dataMessages().size()));
    const auto again = decoded->toBytes();
    if (again) {
        a.add(int64_t(again.value().size()));
        a.add(int64_t(fit::crc16(again.value())));
    } else {
        a.add(again.error());
    }
    return a.hash();
}

// The visiting decoder, lenient on unknown base types as the import reads: the records it hands
// out before a failure count too. A copy of the first data message outlives the decode.
std::string visitAccount(const Bytes &bytes)
{
    Account a;
    std::optional<fit::DataMessage> kept;
    const auto decoded = fit::FitFile::decode(Bytes(bytes),
                                              [&](const fit::FitRecord &r) {
                                                  addRecord(a, r, true);
                                                  if (!kept && !r.isDefinition())
                                                      kept = r.message;
                                              },
                                              {.unknownTypesAsBytes = true});
    if (decoded)
        addFile(a, decoded.value());
    else
        a.add(decoded.error());
    if (kept)
        addMessage(a, *kept);
    return a.hash();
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

QString goldenPath()
{
    return zavoriz::testing::fixturePath(QStringLiteral("fit/read_golden.txt"));
}

} // namespace

TEST(FitReadGolden, EveryDecodedValueErrorAndImportedSessionStaysAsBefore)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC),
        summer(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);
    if (zone.offsetFromUtc(winter) != 0 || zone.offsetFromUtc(summer) != 0)
        GTEST_SKIP() << "the sessions were written in UTC; ctest runs this case with TZ=UTC";
    const std::vector<Input> all = inputs();
    ASSERT_GE(all.size(), 300u);
    std::string made;
    for (const Input &input : all)
        made += input.name + " " + decodeAccount(input.bytes) + " " + visitAccount(input.bytes) + " " +
                importAccount(input.bytes) + "\n";
    if (qEnvironmentVariableIsSet("ZAVORIZ_WRITE_FIT_READ_GOLDEN")) {
        QFile out(goldenPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(made.data(), qint64(made.size()));
        return;
    }
    QFile golden(goldenPath());
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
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
