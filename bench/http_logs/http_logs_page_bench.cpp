// One new request drawn by the HTTP request log page while the log holds 1,000 entries (the
// log's limit): the time from the log's change to the laid-out list.
#include "http_logs/http_logs_controller.h"
#include "http_logs/request_log_provider.h"
#include "http_logs/views/http_logs_settings_page.h"
#include "utils/heap_settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

namespace {

// Fills the log to its limit with made-up requests, draws the page once, then times one more entry
// from addLog to a forced list layout. The requests vary by number: multiples of 3 are POST and
// multiples of 7 answer 500, so request 21 is a failed POST.
zavoriz::HttpRequestLog benchRequest(int i)
{
    zavoriz::HttpRequestLog entry;
    entry.id = QString::number(i);
    entry.method = i % 3 ? QStringLiteral("GET") : QStringLiteral("POST");
    entry.url = QStringLiteral("https://api.zavoriz.app/api/oura/proxy/v2/usercollection/sleep?page=%1").arg(i);
    entry.statusCode = i % 7 ? 200 : 500;
    entry.timestamp = QDateTime::currentDateTime();
    entry.responseTime = 40 + i % 200;
    entry.isComplete = true;
    return entry;
}

void BM_NewEntryWithAThousandLogged(benchmark::State &state)
{
    zavoriz::RequestLogProvider log;
    zavoriz::HttpLogsController controller;
    zavoriz::HttpLogsSettingsPage page(log, controller);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(900, 800);
    page.show();
    for (int i = 0; i < zavoriz::RequestLogProvider::maxEntries; ++i)
        log.addLog(benchRequest(i));
    page.renderNow();
    QApplication::processEvents();
    // Numbering goes on from the fill, so a timed entry does not repeat an id: the fill takes 0 to
    // 999 and the first timed entry is 1000.
    int next = zavoriz::RequestLogProvider::maxEntries;
    for (auto _ : state) {
        log.addLog(benchRequest(next++));
        page.renderNow();
        // A list view puts its layout off until it is needed; this call does it at once, inside
        // the timed region.
        page.listView()->doItemsLayout();
        benchmark::DoNotOptimize(page.listView()->model()->rowCount());
    }
}
BENCHMARK(BM_NewEntryWithAThousandLogged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    zavoriz::setUpHeap();   // as the app does first thing
    // Qt picks its platform plugin while QApplication is built, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
