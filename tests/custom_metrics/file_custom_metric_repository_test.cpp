/*
 * Checks the metrics file store on real files in temporary folders: the exact JSON it writes, the
 * texts it can decode, and how changes behave when they are queued together, when the file is
 * missing and when it cannot be read. A change returns a future, so a test blocks on result()
 * before it looks at the file, at getCustomMetrics() or at the list held in memory,
 * customMetricsNow(). decode() is tested on plain text, without a file. Signals come through the
 * event loop, so tests that need one wait on a QSignalSpy.
 */
#include "custom_metrics/file_custom_metric_repository.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <string>

namespace zavoriz {
namespace {

// Leaves type at its default, which is Calculation; tests that need another kind set it
// afterwards.
CustomMetric formula(const QString &name, const QString &expression = "a + b")
{
    CustomMetric metric;
    metric.name = name;
    metric.expression = expression;
    return metric;
}

// Holds only the folder and file helpers. Each test builds its own repository, so it can put a
// file in place first or choose another folder.
class FileCustomMetricRepositoryTest : public ::testing::Test {
protected:
    QString path() const { return QDir(m_dir.path()).filePath("custom_metrics.json"); }

    void writeFile(const QByteArray &text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(FileCustomMetricRepositoryTest, WritesCompactArrayInKeyOrderAndReadsItBack)
{
    CustomMetric load = formula("custom.load", "garmin.training.distance / 1000");
    // The explicit id "f1" keeps the expected file text below fixed.
    load.filters.push_back(ZavorizFilter("type", QuerableItemFilterComparison::Equal, {Value("running")}, "f1"));
    CustomMetric weight = formula("custom.weight", "");
    weight.type = CustomMetricType::ManualInput;
    weight.valueType = "number";
    CustomMetric script = formula("custom.recovery", "recovery_score");
    script.type = CustomMetricType::Script;
    script.variables = QStringList{"garmin.sleep.duration", "custom.load"};
    script.scriptId = "s-1";

    FileCustomMetricRepository repository(m_dir.path());
    for (const CustomMetric &metric : {load, weight, script})
        ASSERT_TRUE(repository.saveCustomMetric(metric).result().ok());

    // Absent values are written out as null and unset variables as an empty list, so each record
    // has the same seven keys in the same order.
    EXPECT_EQ(
        readFile().toStdString(),
        R"([{"name":"custom.load","expression":"garmin.training.distance / 1000",)"
        R"("filters":[{"dataField":"type","comparison":"=","values":["running"],"id":"f1"}],"variables":[],)"
        R"("type":"CustomMetricType.calculation","valueType":null,"scriptId":null},)"
        R"({"name":"custom.weight","expression":"","filters":[],"variables":[],)"
        R"("type":"CustomMetricType.manualInput","valueType":"number","scriptId":null},)"
        R"({"name":"custom.recovery","expression":"recovery_score","filters":[],)"
        R"("variables":["garmin.sleep.duration","custom.load"],"type":"CustomMetricType.script",)"
        R"("valueType":null,"scriptId":"s-1"}])");

    // A metric stored without variables reads back with an empty list.
    load.variables = QStringList();
    weight.variables = QStringList();
    // Filters compare by identity, so the read metrics compare by their stored form.
    const QList<CustomMetric> read = repository.getCustomMetrics().result();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].toJson(), load.toJson());
    EXPECT_EQ(read[1].toJson(), weight.toJson());
    EXPECT_EQ(read[2].toJson(), script.toJson());
}

TEST(CustomMetric, ToStringAndTypeTexts)
{
    CustomMetric metric = formula("custom.x", "1 + 2");
    EXPECT_EQ(metric.toString(),
              "CustomMetric(name: custom.x, expression: 1 + 2, filters: [], scriptId: null)");
    EXPECT_EQ(customMetricTypeText(CustomMetricType::ManualInput), "CustomMetricType.manualInput");
    EXPECT_EQ(customMetricTypeFromText("CustomMetricType.script"), CustomMetricType::Script);
    // Only the qualified text is recognised; the bare "script" falls back to Calculation without
    // an error.
    EXPECT_EQ(customMetricTypeFromText("script"), CustomMetricType::Calculation);
}

// One input for decode() and the expected answer. Unreadable cases keep count at 0, because one
// bad element spoils the whole list: the good metric before it is not returned either.
struct DecodeCase {
    const char *name;
    const char *text;
    bool readable;
    int count = 0;
    CustomMetricType firstType = CustomMetricType::Calculation;
};

class DecodeCustomMetrics : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCustomMetrics, ReadsListOrReportsUnreadable)
{
    const DecodeCase &c = GetParam();
    const CustomMetricsLoad load = FileCustomMetricRepository::decode(c.text);
    EXPECT_EQ(load.ok(), c.readable) << load.error.toStdString();
    EXPECT_EQ(load.metrics.size(), c.count);
    // first() must not be called on an empty list, so the type is checked only where a metric is
    // expected.
    if (c.count > 0) {
        EXPECT_EQ(load.metrics.first().type, c.firstType);
    }
}

// The lambda turns each case name into part of the test name, so the names must be unique and free
// of spaces and punctuation other than the underscore. Empty text counts as a readable list with
// no metrics, while JSON cut short does not.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeCustomMetrics,
    ::testing::Values(
        DecodeCase{"empty_text", "", true}, DecodeCase{"empty_list", "[]", true},
        DecodeCase{"no_type_is_calculation", R"([{"name":"custom.a","expression":"1"}])", true, 1,
                   CustomMetricType::Calculation},
        DecodeCase{"bare_type_name_is_calculation",
                   R"([{"name":"custom.a","expression":"1","type":"calculation"}])", true, 1},
        DecodeCase{"unknown_type_is_calculation",
                   R"([{"name":"custom.a","expression":"1","type":"CustomMetricType.other"}])", true, 1},
        DecodeCase{"qualified_script",
                   R"([{"name":"custom.a","expression":"r","type":"CustomMetricType.script"}])", true, 1,
                   CustomMetricType::Script},
        DecodeCase{
            "nulls_are_absent",
            R"([{"name":"custom.a","expression":"1","filters":null,"variables":null,"valueType":null,"scriptId":null}])",
            true, 1},
        DecodeCase{"element_without_name", R"([{"name":"custom.a","expression":"1"},{"expression":"2"}])",
                   false},
        DecodeCase{"name_not_text", R"([{"name":3,"expression":"1"}])", false},
        DecodeCase{"not_json", "[{\"name\":", false},
        DecodeCase{"not_a_list", R"({"name":"custom.a","expression":"1"})", false},
        DecodeCase{"filter_without_comparison",
                   R"([{"name":"custom.a","expression":"1","filters":[{"dataField":"type"}]}])", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileCustomMetricRepositoryTest, UnreadableFileIsKeptAndChangesRefusedUntilMovedAside)
{
    // The first element is sound and the second has no name, yet the file as a whole counts as
    // unreadable.
    const QByteArray broken = R"([{"name":"custom.a","expression":"1"},{"expression":"lost name"}])";
    writeFile(broken);
    FileCustomMetricRepository repository(m_dir.path());
    QSignalSpy unreadable(&repository, &AbstractCustomMetricRepository::customMetricsUnreadable);

    // loadCustomMetrics() reports the error, while getCustomMetrics() and customMetricsNow() show
    // just an empty list. Code that must tell "no metrics" from "could not read" needs the first.
    const CustomMetricsLoad load = repository.loadCustomMetrics().result();
    EXPECT_FALSE(load.ok());
    EXPECT_TRUE(load.error.contains("custom_metrics.json could not be read")) << load.error.toStdString();
    EXPECT_TRUE(repository.getCustomMetrics().result().isEmpty());
    EXPECT_TRUE(repository.customMetricsNow().isEmpty());

    // The braced list is built before the loop starts, so all three changes have been tried by the
    // time the first result is checked.
    for (const CustomMetricStoreResult &result :
         {repository.saveCustomMetric(formula("custom.b")).result(),
          repository.updateCustomMetric(formula("custom.a"), formula("custom.c")).result(),
          repository.deleteCustomMetric(formula("custom.a")).result()}) {
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.error.contains("cannot be saved until it is repaired or moved aside"))
            << result.error.toStdString();
    }
    EXPECT_EQ(readFile(), broken);
    // The signal may already have come, and wait() notices only new ones, so the count is looked
    // at first.
    EXPECT_TRUE(unreadable.count() > 0 || unreadable.wait(10000));

    // The same repository object accepts changes again once the file is out of the way, so the
    // refusal follows the state of the file and needs no restart. The next save starts a new file
    // with one metric.
    ASSERT_TRUE(QFile::rename(path(), path() + ".broken"));
    EXPECT_TRUE(repository.saveCustomMetric(formula("custom.b")).result().ok());
    EXPECT_EQ(repository.getCustomMetrics().result().size(), 1);
    EXPECT_EQ(repository.customMetricsNow().size(), 1);
}

TEST_F(FileCustomMetricRepositoryTest, ChangesStartedTogetherAreAllKeptInOrder)
{
    FileCustomMetricRepository repository(m_dir.path());
    QList<QFuture<CustomMetricStoreResult>> pending;
    // No result is awaited here, so the saves can overlap. If each change read and wrote the file
    // on its own, some would overwrite others and metrics would be lost.
    for (int i = 0; i < 40; ++i)
        pending.append(repository.saveCustomMetric(formula(QString("custom.m%1").arg(i))));
    pending.append(repository.deleteCustomMetric(formula("custom.m0")));
    for (QFuture<CustomMetricStoreResult> &future : pending)
        EXPECT_TRUE(future.result().ok());

    const QList<CustomMetric> metrics = repository.getCustomMetrics().result();
    // The list in memory has to match the one read from the file after all the changes.
    EXPECT_EQ(repository.customMetricsNow(), metrics);
    ASSERT_EQ(metrics.size(), 39);
    // With custom.m0 deleted, each metric moves up one place: index 0 holds custom.m1 and index 38
    // holds custom.m39.
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(metrics[i].name, QString("custom.m%1").arg(i + 1));
}

TEST_F(FileCustomMetricRepositoryTest, UpdateMovesMetricToEndAndDeleteRemovesEveryNamesake)
{
    FileCustomMetricRepository repository(m_dir.path());
    // Saving does not look for an equal name, so custom.b is stored twice. The futures are dropped
    // because changes are applied in the order they were started.
    for (const char *name : {"custom.a", "custom.b", "custom.c", "custom.b"})
        repository.saveCustomMetric(formula(name));
    // An update removes the old metric and appends the new one: a, b, c, b becomes b, c, b, a.
    ASSERT_TRUE(
        repository.updateCustomMetric(formula("custom.a"), formula("custom.a", "a * 2")).result().ok());
    QList<CustomMetric> metrics = repository.getCustomMetrics().result();
    ASSERT_EQ(metrics.size(), 4);
    EXPECT_EQ(metrics.last().name, "custom.a");
    EXPECT_EQ(metrics.last().expression, "a * 2");
    EXPECT_EQ(metrics.first().name, "custom.b");

    // Deleting goes by name and takes both entries, so b, c, b, a becomes c, a.
    ASSERT_TRUE(repository.deleteCustomMetric(formula("custom.b")).result().ok());
    metrics = repository.getCustomMetrics().result();
    ASSERT_EQ(metrics.size(), 2);
    EXPECT_EQ(metrics[0].name, "custom.c");
    EXPECT_EQ(metrics[1].name, "custom.a");
}

TEST_F(FileCustomMetricRepositoryTest, MissingFileUpdateCreatesItAndDeleteLeavesNone)
{
    // None of these folders exist yet; the first change that writes has to create them.
    const QString nested = QDir(m_dir.path()).filePath("not/yet/there");
    FileCustomMetricRepository repository(nested);
    QSignalSpy changed(&repository, &AbstractCustomMetricRepository::customMetricsChanged);
    ASSERT_TRUE(changed.wait(10000)); // the list published once at start
    // Drops the signal from the start, so that the count below covers only the delete and the
    // update.
    changed.clear();

    EXPECT_TRUE(repository.deleteCustomMetric(formula("custom.a")).result().ok());
    EXPECT_FALSE(QFile::exists(QDir(nested).filePath("custom_metrics.json")));

    // There is no custom.a to replace, but the new metric is stored all the same and the file is
    // created.
    EXPECT_TRUE(repository.updateCustomMetric(formula("custom.a"), formula("custom.b")).result().ok());
    const QList<CustomMetric> metrics = repository.getCustomMetrics().result();
    ASSERT_EQ(metrics.size(), 1);
    EXPECT_EQ(metrics.first().name, "custom.b");

    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(changed.count(), 1); // the update only: the delete of nothing published nothing
    EXPECT_EQ(changed.first().first().value<QList<CustomMetric>>().size(), 1);
}

TEST(FileCustomMetricRepository, ReportsMissingApplicationDirectory)
{
    // The repository can also be given a callable that supplies its folder as a future. When no
    // usable folder comes back, the save still finishes and carries the reason in its result.
    FileCustomMetricRepository repository([] { return QtFuture::makeReadyFuture(QString()); });
    const CustomMetricStoreResult result = repository.saveCustomMetric(formula("custom.a")).result();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, "The application directory is not available");
}

} // namespace
} // namespace zavoriz
