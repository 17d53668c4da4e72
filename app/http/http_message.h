// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"
#include "app/http/caller.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvel::http {

// One parsed request, as the handlers see it; the wire format stays in the connection.
struct Request {
    QString method;
    QString path;  // the target without its query string
    QString query; // what follows the "?", still percent-encoded; empty without one
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The connection it came on; none for a request that never crossed one.
    std::shared_ptr<const Caller> caller;

    // First header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The body as text in the character set the request names (UTF-8 when it names none).
    QString bodyText() const;
    // The first value of a query parameter, percent-decoded; none when it is not given.
    std::optional<QString> queryValue(const QString& name) const;
    // The body decoded as JSON; throws the JSON reader's error, or an AppException when the
    // value is not an object.
    Json jsonObject() const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Replaces every header of that name.
    void setHeader(const QByteArray& name, const QByteArray& value);
    std::optional<QByteArray> header(QByteArrayView name) const;

    static Response json(const Json& object, int status = 200);
    static Response text(const QString& text, int status);
    static Response empty(int status = 200);
};

} // namespace korvel::http
