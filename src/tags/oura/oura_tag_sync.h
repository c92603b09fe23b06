#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>

namespace zavoriz {

struct ApiError;
class HttpClient;
class ZavorizDatabase;

// What the Oura tag synchronisation is given. Null services are the registry's; an empty proxy
// address is the backend's Oura proxy of the built-in configuration ("<apiBaseUrl>/api/oura/proxy").
struct OuraTagSyncServices {
    ZavorizDatabase *database = nullptr;
    HttpClient *http = nullptr;
    QString proxyBaseUrl;
    // Told of every failed Oura call, on the UI thread. When empty: a toast "Oura Sync Error" with
    // the user message for errors the user must act on (through the registry's ToastService).
    std::function<void(const ApiError &)> onOuraError;
};

// What one run stored.
struct OuraTagSyncReport {
    int stored = 0;           // tags stored
    int kinds = 0;            // kinds of tag created
    QString error;            // the user message of a failed fetch or store; empty when both worked
    bool storeFailed = false; // the database refused a row: the tags after it are not stored
    bool operator==(const OuraTagSyncReport &) const = default;
};

// Brings the Oura enhanced tags of the days from start to end into the tags tables: pages
// through the Oura proxy with the bearer token, creates a kind per new kind key
// ("<type code>[_<custom name>]", integration "oura", a random Material colour as a decimal ARGB
// text) and stores every tag not stored yet (a stored tag is never updated, nothing is deleted).
// An item without id, type code, start time or start day, or with an unreadable date, is skipped
// with a warning naming its id. Paging stops with a warning when a page token repeats. A failed
// fetch is logged and stores nothing; syncOuraTagsForRange's future then fails with a
// FetchFailedError carrying the user message. A tag the database refuses ends the run (the tags
// stored before it stay): the report says so, and syncOuraTagsForRange's future fails with it.
// Either way the Oura run does not count the range as synced. Runs on a worker thread; the future finishes
// through the caller's event loop (the HTTP client answers there), so do not block the UI thread
// on it.
QFuture<void> syncOuraTagsForRange(const QDateTime &start, const QDateTime &end, const QString &token,
                                   OuraTagSyncServices services = {});
QFuture<OuraTagSyncReport> syncOuraTagsForRangeWithReport(const QDateTime &start, const QDateTime &end,
                                                          const QString &token,
                                                          OuraTagSyncServices services = {});

} // namespace zavoriz
