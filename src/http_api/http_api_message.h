#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace zavoriz {

// Header name and value pairs in arrival order; names compare case-insensitively.
using ApiHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the local HTTP API sees it, independent of the server toolkit.
struct ApiRequest {
    QByteArray method;                    // upper case
    QString path;                         // decoded, without the query
    QList<QPair<QString, QString>> query; // decoded parameters in order
    ApiHeaders headers;
    QByteArray body;
    QString requestedUri; // http://<host><path>?<query>, for logs
    QString peerAddress;  // the client's address: the source of its credentials
    ValueMap context;     // "authenticated_user" once authenticated

    QByteArray header(QByteArrayView name) const; // first of that name, or empty
    bool hasHeader(QByteArrayView name) const;
    // The first value of that parameter, or none.
    std::optional<QString> queryValue(const QString &name) const;
};

struct ApiResponse {
    // Room for the headers of an answer once the request chain has added its own (CORS and
    // security), reserved by json() so that they all go into one block.
    static constexpr qsizetype chainHeaderRoom = 12;

    int statusCode = 200;
    ApiHeaders headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces any of that name

    static ApiResponse json(int statusCode, const QByteArray &body); // content-type application/json
};

// A step of the request chain runs on one of the server's worker threads and may block there
// on futures of the core; it answers or raises (ApiException or any other exception).
using ApiHandler = std::function<ApiResponse(const ApiRequest &)>;
using ApiMiddleware = std::function<ApiHandler(ApiHandler inner)>;

} // namespace zavoriz
