#include "utils/logging/fatal_signal_log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <execinfo.h>
#include <unistd.h>

namespace zavoriz {

namespace {

// Everything here may run inside the signal handler: no allocation, no locks, no stdio.

std::atomic<int> logDescriptor{-1};
std::atomic<int> utcOffset{0};
std::atomic<bool> installed{false};
std::atomic<bool> crashing{false};

constexpr int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int maxFrames = 64;

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    default: return "unknown signal";
    }
}

bool hasFaultAddress(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

// A line under construction, on the stack.
struct Line {
    char text[256];
    std::size_t size = 0;

    void add(const char *s)
    {
        while (*s && size < sizeof(text))
            text[size++] = *s++;
    }
    void add(char c)
    {
        if (size < sizeof(text))
            text[size++] = c;
    }
    // Decimal, at least `width` digits.
    void number(std::uint64_t value, int width = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < int(sizeof(digits)));
        for (int i = count; i < width; ++i)
            add('0');
        while (count > 0)
            add(digits[--count]);
    }
    void hex(std::uintptr_t value)
    {
        add("0x");
        char digits[2 * sizeof(value)];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0 && count < int(sizeof(digits)));
        while (count > 0)
            add(digits[--count]);
    }
};

void writeAll(int descriptor, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}

void writeLine(const Line &line)
{
    const int file = logDescriptor.load();
    if (file >= 0)
        writeAll(file, line.text, line.size);
    writeAll(STDERR_FILENO, line.text, line.size);
}

// "2024-05-01T07:30:15.123 FATAL crash ", the local time as the logger writes it.
void startLine(Line &line)
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t seconds = std::int64_t(now.tv_sec) + utcOffset.load();
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    line.number(std::uint64_t(year), 4);
    line.add('-');
    line.number(std::uint64_t(month), 2);
    line.add('-');
    line.number(std::uint64_t(day), 2);
    line.add('T');
    line.number(std::uint64_t(rest / 3600), 2);
    line.add(':');
    line.number(std::uint64_t(rest / 60 % 60), 2);
    line.add(':');
    line.number(std::uint64_t(rest % 60), 2);
    line.add('.');
    line.number(std::uint64_t(now.tv_nsec / 1000000), 3);
    line.add(" FATAL crash ");
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    // A second fault while reporting (or on another thread) only ends the process.
    if (!crashing.exchange(true)) {
        Line head;
        startLine(head);
        head.add("Fatal signal ");
        head.add(signalName(signal));
        if (info && info->si_code > 0 && hasFaultAddress(signal)) {   // raised by a fault
            head.add(" at address ");
            head.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        } else if (info && info->si_code == SI_USER) {
            head.add(" sent by process ");
            head.number(std::uint64_t(info->si_pid));
        }
        head.add("; the process ends. Backtrace of the crashing thread:\n");
        writeLine(head);

        void *frames[maxFrames];
        const int count = ::backtrace(frames, maxFrames);
        for (int i = 0; i < count; ++i) {
            Line frame;
            startLine(frame);
            frame.add('#');
            frame.number(std::uint64_t(i), 2);
            frame.add(' ');
            const int file = logDescriptor.load();
            if (file >= 0) {
                writeAll(file, frame.text, frame.size);
                ::backtrace_symbols_fd(&frames[i], 1, file);   // "<object>(<symbol>+<offset>) [<address>]\n"
            }
            writeAll(STDERR_FILENO, frame.text, frame.size);
            ::backtrace_symbols_fd(&frames[i], 1, STDERR_FILENO);
        }
    }
    // The default action ends the process as the signal would have without this handler.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    // A fault raised by the hardware comes again when the handler returns; one raised by
    // raise() or kill() has been delivered above.
    ::_exit(128 + signal);
}

}  // namespace

void installFatalSignalHandler()
{
    if (installed.exchange(true))
        return;
    // backtrace() loads libgcc on its first call, which allocates: do it now, not in the handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);
    // The console's timestamps until a log file brings its own offset.
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    if (::localtime_r(&now, &local))
        utcOffset.store(int(local.tm_gmtoff));

    // A stack of its own for the handler, so a stack overflow on the main thread is reported.
    static char alternateStack[64 * 1024];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
}

void setFatalSignalLogFile(int descriptor, int utcOffsetSeconds)
{
    utcOffset.store(utcOffsetSeconds);
    const int previous = logDescriptor.exchange(descriptor);
    if (previous >= 0)
        ::close(previous);
}

}  // namespace zavoriz
