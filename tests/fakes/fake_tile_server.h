#pragma once

#include "fakes/fake_http_server.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zavoriz::testing {

// A raster tile server on 127.0.0.1: 256-pixel PNG tiles at "/dark_all/{z}/{x}/{y}.png" and
// "/light_all/{z}/{x}/{y}.png" (a dark or light checkerboard with a grid line, so screenshots
// show where tiles lie). Tiles can be delayed, failed with a status, or answered with a body that
// is no image. Every request is recorded (User-Agent included). Thread-safe like FakeHttpServer.
class FakeTileServer {
public:
    FakeTileServer();

    FakeHttpServer &http() { return m_http; }
    // The URL template of the map settings for this server.
    QString urlTemplate() const;

    void setDelay(std::chrono::milliseconds delay);
    // Answers this tile with the status (and a small text body).
    void failTile(int z, int x, int y, int status = 500);
    // Answers this tile 200 with a text body.
    void serveNonImage(int z, int x, int y);

    // Requests of one style path ("dark_all"), in arrival order.
    size_t requestCount(const std::string &stylePath) const;
    std::vector<RecordedRequest> requests() const { return m_http.requests(); }

    // The PNG bytes served for an ordinary tile of that style and parity.
    QByteArray tileBytes(bool dark, bool odd) const;

private:
    FakeResponse answer(const RecordedRequest &request, bool dark);

    FakeHttpServer m_http;
    QByteArray m_tiles[2][2]; // [dark][odd]
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_delay{0};
    std::set<std::tuple<int, int, int>> m_nonImage;
    std::map<std::tuple<int, int, int>, int> m_failures;
};

} // namespace zavoriz::testing
