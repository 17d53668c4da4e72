// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>

#include <chrono>

class QNetworkAccessManager;

namespace korvel {

// What the backend answered: any status code counts as an answer; only transport failures,
// time-outs and unusable URLs are raised.
struct HttpExchange {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// The Authorization value for a stored token: the token itself when it already begins with
// "Bearer " (exact case, with the blank), otherwise "Bearer " + token, so an empty token gives
// "Bearer " alone. Throws AppException when the token holds a line break or NUL, which would
// otherwise split the request header.
QByteArray bearerAuthorization(const QString& token);

// The network access manager of the main thread for the backend calls: one for the whole
// process, so consecutive requests to the backend go over one kept-alive connection (and one
// TLS session) instead of a new one each. It keeps no cookies: a session cookie must not
// outlive a logout or carry over between vendors. Requests sendWithDeadline() makes through it
// take turns, at most kSharedRequestsAtOnce on the wire, so none waits inside Qt's own queue
// while its deadline runs.
QNetworkAccessManager* sharedNetworkAccessManager();
// Qt's own limit of connections to one host.
inline constexpr int kSharedRequestsAtOnce = 6;

// The character set a reply body is read in: UTF-8 for application/json without a charset,
// the named one when the charset is UTF-8, ISO-8859-1 or US-ASCII (or one of their aliases),
// ISO-8859-1 in every other case, including a missing content type.
enum class BodyCharset { utf8, latin1, ascii };
BodyCharset bodyCharset(const QByteArray& contentType);

// Strict: bytes that are invalid in the chosen character set throw FormatError rather than
// turning into replacement characters on a receipt.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

// Throws FormatError when the text is not JSON.
Json parseJsonText(const QString& text);

// No record, login or version reply comes near this; a larger reply is refused.
inline constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

// Sends one request and waits for the whole exchange (connection, headers and body) for at
// most `deadline`, counted from when the request is sent: through the shared manager it may
// first wait its turn, which does not count. Past it the request is aborted and
// AppException("Timed out ...") is thrown. A deadline rather than QNetworkRequest's transfer
// time-out, which a server that trickles bytes keeps resetting. Transport failures and URLs
// without http(s) scheme or host throw AppException; headers are never part of a message, so
// the token cannot leak through one. Redirects are followed within the same origin only. A
// reply body over kMaxReplyBytes throws AppException("Reply larger than 8 MB: ...").
QCoro::Task<HttpExchange> sendWithDeadline(QNetworkAccessManager* network, QNetworkRequest request, QByteArray verb,
                                           QByteArray body, std::chrono::milliseconds deadline);

} // namespace korvel
