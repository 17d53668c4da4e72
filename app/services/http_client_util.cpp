// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/http_client_util.h"

#include "app/base/app_exception.h"
#include "app/base/async_gate.h"
#include "app/base/json_read.h"
#include "app/models/parse_errors.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace korvel {
namespace {

struct LaterDeleter {
    // The coroutine resumes inside the reply's finished signal; deleting it there is unsafe.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QString secondsText(std::chrono::milliseconds deadline)
{
    return QString::number(static_cast<double>(deadline.count()) / 1000.0);
}

bool isUsableUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Errors that come with an HTTP status are answers, not transport failures: the caller looks
// at the status code. Everything in the network and proxy ranges, and an unparseable reply,
// means the exchange itself broke (possibly after the headers, leaving a truncated body).
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError) {
        return false;
    }
    return error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

QString parameterValue(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
    }
    return QString::fromLatin1(value).toLower();
}

} // namespace

namespace {

class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

QNetworkAccessManager* sharedNetworkAccessManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        // Owned by the application object, so it goes before Qt itself does.
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookieJar(manager));
    }
    return manager;
}

namespace {

AsyncGate& sharedRequestTurns()
{
    static AsyncGate gate(kSharedRequestsAtOnce);
    return gate;
}

} // namespace

QByteArray bearerAuthorization(const QString& token)
{
    if (token.contains(u'\r') || token.contains(u'\n') || token.contains(QChar(0))) {
        throw AppException(QStringLiteral("The stored access token contains a line break; log in again."));
    }
    const QString value = token.startsWith(QStringLiteral("Bearer ")) ? token : QStringLiteral("Bearer ") + token;
    return value.toUtf8();
}

BodyCharset bodyCharset(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QString mimeType = QString::fromLatin1(parts.value(0).trimmed()).toLower();
    std::optional<QString> charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf('=');
        if (eq < 0) {
            continue;
        }
        if (QString::fromLatin1(parts[i].left(eq).trimmed()).toLower() == u"charset") {
            charset = parameterValue(parts[i].mid(eq + 1));
            break;
        }
    }
    if (!charset) {
        return mimeType == u"application/json" ? BodyCharset::utf8 : BodyCharset::latin1;
    }
    static const QStringList utf8Names = {QStringLiteral("utf-8"), QStringLiteral("utf8")};
    static const QStringList asciiNames = {QStringLiteral("us-ascii"),
                                           QStringLiteral("ascii"),
                                           QStringLiteral("us"),
                                           QStringLiteral("ansi_x3.4-1968"),
                                           QStringLiteral("ansi_x3.4-1986"),
                                           QStringLiteral("iso-ir-6"),
                                           QStringLiteral("iso_646.irv:1991"),
                                           QStringLiteral("iso646-us"),
                                           QStringLiteral("ibm367"),
                                           QStringLiteral("cp367"),
                                           QStringLiteral("csascii")};
    if (utf8Names.contains(*charset)) {
        return BodyCharset::utf8;
    }
    if (asciiNames.contains(*charset)) {
        return BodyCharset::ascii;
    }
    // ISO-8859-1 and its aliases, and every charset this client does not know.
    return BodyCharset::latin1;
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    switch (bodyCharset(contentType)) {
    case BodyCharset::utf8: {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError()) {
            throw FormatError("Format error: the reply body is not valid UTF-8");
        }
        return text;
    }
    case BodyCharset::ascii:
        for (const char byte : body) {
            if (static_cast<unsigned char>(byte) > 0x7F) {
                throw FormatError("Format error: the reply body is not valid US-ASCII");
            }
        }
        return QString::fromLatin1(body);
    case BodyCharset::latin1:
        return QString::fromLatin1(body);
    }
    return {};
}

Json parseJsonText(const QString& text)
{
    try {
        return parseJson(ss(text));
    } catch (const Json::parse_error& e) {
        throw FormatError(std::string("Format error: the reply is not JSON (") + e.what() + ")");
    }
}

QCoro::Task<HttpExchange> sendWithDeadline(QNetworkAccessManager* network, QNetworkRequest request, QByteArray verb,
                                           QByteArray body, std::chrono::milliseconds deadline)
{
    const QUrl url = request.url();
    const QString what = QString::fromLatin1(verb) + u' ' + url.toString();
    if (!isUsableUrl(url)) {
        throw AppException(QStringLiteral("Invalid backend URL: \"%1\"").arg(url.toString()));
    }

    std::optional<AsyncGate::Pass> turn;
    if (network == sharedNetworkAccessManager()) {
        AsyncGate::Pass pass = co_await sharedRequestTurns().enter();
        turn.emplace(std::move(pass));
    }

    // Redirects stay on the backend's origin: the Authorization header goes wherever a redirect
    // points, and the token must not follow one to another host or down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(network->sendCustomRequest(request, verb, body));
    bool timedOut = false;
    bool tooLarge = false;
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a 15 s limit would end at about 14.3 s.
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    QNetworkReply* const raw = reply.get();
    QObject::connect(&deadlineTimer, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    // The reply is kept whole in memory until it is parsed: one larger than any record stops
    // at the announced length or as soon as it grows past it. The connections die with this
    // frame, so the flags they set are never touched after it.
    QObject frame;
    const auto refuseIfTooLarge = [&tooLarge, raw] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (raw->bytesAvailable() > kMaxReplyBytes ||
            (announced.isValid() && announced.toLongLong() > kMaxReplyBytes)) {
            tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &frame, refuseIfTooLarge);
    QObject::connect(raw, &QNetworkReply::readyRead, &frame, refuseIfTooLarge);
    deadlineTimer.start(deadline);
    // Awaited as a signal: QCoro's header-only parts are all this program needs, which keeps
    // the Windows build free of QCoro's compiled libraries.
    if (!reply->isFinished()) {
        co_await qCoro(raw, &QNetworkReply::finished);
    }
    deadlineTimer.stop();

    if (timedOut) {
        throw AppException(QStringLiteral("Timed out after %1 s: %2").arg(secondsText(deadline), what));
    }
    if (tooLarge) {
        throw AppException(QStringLiteral("Reply larger than %1 MB: %2").arg(kMaxReplyBytes / (1024 * 1024)).arg(what));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply->error())) {
        throw AppException(QStringLiteral("%1 (%2)").arg(reply->errorString(), what));
    }
    HttpExchange exchange;
    exchange.status = status.toInt();
    exchange.contentType = reply->rawHeader("Content-Type");
    exchange.body = reply->readAll();
    co_return exchange;
}

} // namespace korvel
