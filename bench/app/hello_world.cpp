// The anchor of the start-up bench: a Qt Widgets hello world, a window with one line of text,
// started by bench_start_up as it starts the app and timed the same way, from the process's
// start (the bench's clock reading, the second argument) to the end of the frame of its first
// paint. Prints "shown_ms settled_ms rss_kib cpu_ms" as the app's side does ("settled" is the
// time shown: it has nothing more to do).
//
//     bench_hello_world --app SINCE_NS

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "process_figures.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

using zavoriz::bench::nanoseconds;
using zavoriz::bench::residentKibibytes;

namespace {

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(long long since) : m_since(since) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_shown) {
            m_shown = true;
            // After this paint and the rest of the frame.
            QTimer::singleShot(0, this, [this] {
                const double shownMs = double(nanoseconds(CLOCK_MONOTONIC) - m_since) / 1e6;
                std::printf("%.1f %.1f %lld %.1f\n", shownMs, shownMs, residentKibibytes(),
                            double(nanoseconds(CLOCK_PROCESS_CPUTIME_ID)) / 1e6);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    long long m_since = 0;
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const long long since = std::strtoll(argv[2], nullptr, 10);
    QApplication app(argc, argv);
    QWidget window;
    auto *label = new QLabel(QStringLiteral("Hello, world"), &window);
    label->move(20, 20);
    window.resize(1400, 900);
    FirstPaint probe(since);
    label->installEventFilter(&probe);
    window.show();
    return app.exec();
}
