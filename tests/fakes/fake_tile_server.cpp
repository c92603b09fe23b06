/*
 * Draws four small PNG tiles at construction and answers tile requests with them. A request under
 * one of the two style paths reaches answer(), which parses the coordinates, applies scripted
 * failures and otherwise picks a tile by style and by the parity of x + y. Tests script delays,
 * failures and non-image bodies through setters that share m_mutex with answer().
 */
#include "fakes/fake_tile_server.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace zavoriz::testing {

namespace {

QByteArray fakeTilePng(bool dark, bool odd)
{
    QImage image(256, 256, QImage::Format_RGB32);
    const QColor base = dark ? QColor(0x26, 0x2a, 0x33) : QColor(0xe8, 0xea, 0xe6);
    // A factor below 100 makes lighter() darken, so odd tiles are brighter in the dark style and
    // slightly darker in the light one.
    image.fill(odd ? base.lighter(dark ? 130 : 97) : base);
    QPainter painter(&image);
    painter.setPen(dark ? QColor(0x3d, 0x44, 0x52) : QColor(0xc8, 0xcc, 0xc4));
    painter.drawLine(0, 128, 256, 128);
    painter.drawLine(128, 0, 128, 256);
    painter.setPen(dark ? QColor(0x55, 0x5e, 0x70) : QColor(0xa8, 0xae, 0xa4));
    // An outline of width 255 reaches pixel 255, so the frame lies on the outermost pixels of the
    // 256-pixel tile.
    painter.drawRect(0, 0, 255, 255);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// "/dark_all/3/4/5.png" -> (3, 4, 5); false when it is not a tile path.
bool parseTilePath(const std::string &path, int &z, int &x, int &y)
{
    const QStringList parts = QString::fromStdString(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 4 || !parts[3].endsWith(QLatin1String(".png")))
        return false;
    bool okZ = false, okX = false, okY = false;
    z = parts[1].toInt(&okZ);
    x = parts[2].toInt(&okX);
    y = parts[3].chopped(4).toInt(&okY);
    return okZ && okX && okY;
}

} // namespace

FakeTileServer::FakeTileServer()
{
    // The tiles are written here before the routes exist and are only read afterwards, so
    // tileBytes() takes no lock.
    for (int dark = 0; dark < 2; ++dark)
        for (int odd = 0; odd < 2; ++odd)
            m_tiles[dark][odd] = fakeTilePng(dark, odd);
    m_http.on("GET", "/dark_all/*", [this](const RecordedRequest &r) { return answer(r, true); });
    m_http.on("GET", "/light_all/*", [this](const RecordedRequest &r) { return answer(r, false); });
}

// All placeholders, {r} included, stay in the text for the map client to fill in. If {r} becomes
// anything but empty, the path no longer parses as a tile.
QString FakeTileServer::urlTemplate() const { return m_http.baseUrl() + QStringLiteral("/{style}/{z}/{x}/{y}{r}.png"); }

void FakeTileServer::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FakeTileServer::failTile(int z, int x, int y, int status)
{
    std::lock_guard lock(m_mutex);
    m_failures[{z, x, y}] = status;
}

void FakeTileServer::serveNonImage(int z, int x, int y)
{
    std::lock_guard lock(m_mutex);
    m_nonImage.insert({z, x, y});
}

size_t FakeTileServer::requestCount(const std::string &stylePath) const
{
    size_t count = 0;
    // rfind with position 0 tests for a prefix. The slash after the style keeps "dark" from
    // counting "/dark_all/3/4/5.png".
    for (const RecordedRequest &r : m_http.requests())
        if (r.path.rfind("/" + stylePath + "/", 0) == 0)
            ++count;
    return count;
}

QByteArray FakeTileServer::tileBytes(bool dark, bool odd) const { return m_tiles[dark][odd]; }

FakeResponse FakeTileServer::answer(const RecordedRequest &request, bool dark)
{
    int z = 0, x = 0, y = 0;
    if (!parseTilePath(request.path, z, x, y))
        return FakeResponse::text(404, "no such tile");
    std::lock_guard lock(m_mutex);
    FakeResponse response;
    response.delay = m_delay;
    // A scripted failure wins over a non-image body for the same tile. Both carry the delay set
    // above, while the 404 for an unparsable path does not.
    if (auto failure = m_failures.find({z, x, y}); failure != m_failures.end()) {
        response.status = failure->second;
        response.body = "tile failed";
        response.contentType = "text/plain";
        return response;
    }
    if (m_nonImage.count({z, x, y})) {
        response.body = "<html>not a tile</html>";
        response.contentType = "text/html";
        return response;
    }
    // Neighbouring tiles differ in parity, which gives the checkerboard: (4, 5) sums to 9 and is
    // odd, (5, 5) is even. Comparing with 0 also handles negative sums, where the remainder is -1.
    const QByteArray &png = m_tiles[dark][(x + y) % 2 != 0];
    response.body.assign(png.constData(), size_t(png.size()));
    response.contentType = "image/png";
    return response;
}

} // namespace zavoriz::testing
