// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/local_http_server.h"

#include "app/base/detached.h"
#include "korvel/version.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>

namespace korvel {

using http::Request;
using http::Response;

namespace {

Response jsonMessage(const char* message, int status)
{
    Json body = Json::object();
    body["success"] = true;
    body["message"] = message;
    return Response::json(body, status);
}

// The frame owns the callback, and with it whatever the callback captured.
QCoro::Task<void> callOwned(std::function<QCoro::Task<void>()> work)
{
    co_await work();
}

// Runs an owner callback on the next turn of the event loop, after the reply has gone out.
// What it throws is logged; it never reaches the HTTP client, which has its reply.
void runAfterReply(std::function<QCoro::Task<void>()> work, QString what)
{
    QTimer::singleShot(0, [work = std::move(work), what = std::move(what)]() mutable {
        detach(callOwned(std::move(work)), QStringLiteral("[LocalHttpServer] "), std::move(what));
    });
}

} // namespace

LocalHttpServer::LocalHttpServer(qint64 port, Callbacks callbacks, http::Limits limits, QObject* parent)
    : QObject(parent)
    , port_(port)
    , callbacks_(std::move(callbacks))
    , limits_(limits)
{
    buildRoutes_();
}

LocalHttpServer::~LocalHttpServer() = default;

qint64 LocalHttpServer::port() const
{
    return isListening() ? listener_->serverPort() : port_;
}

bool LocalHttpServer::isListening() const
{
    return listener_ && listener_->isListening();
}

Response LocalHttpServer::errorReply(int status, const QString& message)
{
    if (status == 404) {
        return Response::text(message, status);
    }
    Json body = Json::object();
    body["success"] = false;
    body["error"] = ss(message);
    return Response::json(body, status);
}

void LocalHttpServer::addCorsHeaders(Response& response)
{
    // Literals, not converted strings: these go on every reply.
    response.setHeader(QByteArrayLiteral("Access-Control-Allow-Origin"), QByteArrayLiteral("*"));
    response.setHeader(QByteArrayLiteral("Access-Control-Allow-Methods"), QByteArrayLiteral("GET, POST, OPTIONS"));
    response.setHeader(QByteArrayLiteral("Access-Control-Allow-Headers"),
                       QByteArrayLiteral("Content-Type, Authorization"));
}

void LocalHttpServer::buildRoutes_()
{
    // Non-coroutine lambdas: each call starts a member coroutine whose frame holds its own copy
    // of the request.
    auto bind = [this](QCoro::Task<Response> (LocalHttpServer::*method)(Request)) {
        return [this, method](Request request) { return (this->*method)(std::move(request)); };
    };
    router_.add(QStringLiteral("GET"), QStringLiteral("/health"), bind(&LocalHttpServer::health_));
    router_.add(QStringLiteral("GET"), QStringLiteral("/status"), bind(&LocalHttpServer::status_));
    router_.add(QStringLiteral("GET"), QStringLiteral("/open-settings"), bind(&LocalHttpServer::openSettings_));
    router_.add(QStringLiteral("POST"), QStringLiteral("/print"), bind(&LocalHttpServer::print_));
    router_.add(QStringLiteral("POST"), QStringLiteral("/configure"), bind(&LocalHttpServer::configure_));
}

QCoro::Task<void> LocalHttpServer::start()
{
    if (port_ < 0 || port_ > 65535) {
        throw AppException(QStringLiteral("Invalid port %1").arg(port_));
    }
    http::Hooks hooks;
    hooks.handle = [this](Request request) { return handle_(std::move(request)); };
    hooks.errorReply = &LocalHttpServer::errorReply;
    hooks.filter = &LocalHttpServer::addCorsHeaders;
    auto listener = std::make_unique<http::Server>(std::move(hooks), limits_);
    if (!listener->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port_))) {
        throw AppException(
            QStringLiteral("Could not listen on 0.0.0.0:%1: %2").arg(port_).arg(listener->errorString()));
    }
    listener_ = std::move(listener);
    co_return;
}

QCoro::Task<void> LocalHttpServer::stop()
{
    if (listener_) {
        listener_->close();
        listener_.reset();
    }
    co_return;
}

QCoro::Task<Response> LocalHttpServer::handle_(Request request)
{
    // The cross-origin middleware: a preflight is answered here whatever its path; everything
    // else goes to the router. The headers themselves are added to every reply by the connection.
    if (request.method == u"OPTIONS") {
        Response preflight = co_await preflight_(std::move(request));
        co_return preflight;
    }
    const http::Handler* route = router_.find(request.method, request.path);
    if (!route) {
        co_return errorReply(404, QStringLiteral("Route not found"));
    }
    // A copy: the server may be stopped and deleted while a long handler runs.
    const http::Handler handler = *route;
    Response routed = co_await handler(std::move(request));
    co_return routed;
}

QCoro::Task<Response> LocalHttpServer::health_(Request)
{
    Json body = Json::object();
    body["status"] = "ok";
    body["service"] = "velmora";
    body["version"] = "1.0.0";
    body["platform"] = kPlatform;
    body["printer_configured"] = callbacks_.isPrinterConfigured ? callbacks_.isPrinterConfigured() : false;
    co_return Response::json(body);
}

QCoro::Task<Response> LocalHttpServer::status_(Request)
{
    Json body = Json::object();
    body["status"] = "running";
    body["port"] = port();
    body["platform"] = kPlatform;
    co_return Response::json(body);
}

QCoro::Task<Response> LocalHttpServer::openSettings_(Request)
{
    if (callbacks_.onOpenSettings) {
        runAfterReply(callbacks_.onOpenSettings, QStringLiteral("open-settings"));
    }
    co_return jsonMessage("Opening printer settings", 200);
}

QCoro::Task<Response> LocalHttpServer::print_(Request request)
{
    try {
        Json object = request.jsonObject();
        const auto type = object.find("type");
        const auto id = object.find("id");
        if (type == object.end() || type->is_null() || id == object.end() || id->is_null()) {
            co_return errorReply(400, QStringLiteral("Missing required fields: type, id"));
        }
        if (callbacks_.onPrint) {
            runAfterReply([onPrint = callbacks_.onPrint, object = std::move(object)] { return onPrint(object); },
                          QStringLiteral("print"));
        }
        co_return jsonMessage("Print job queued", 202);
    } catch (const std::exception& e) {
        co_return errorReply(500, errorText(e));
    }
}

QCoro::Task<Response> LocalHttpServer::configure_(Request request)
{
    QString url;
    QString token;
    try {
        const Json object = request.jsonObject();
        const auto urlMember = object.find("api_url");
        const auto tokenMember = object.find("api_token");
        if (urlMember != object.end() && !urlMember->is_null()) {
            url = jsonToText(*urlMember);
        }
        if (tokenMember != object.end() && !tokenMember->is_null()) {
            token = jsonToText(*tokenMember);
        }
    } catch (const std::exception& e) {
        co_return errorReply(500, errorText(e));
    }
    if (url.isEmpty() || token.isEmpty()) {
        co_return errorReply(400, QStringLiteral("Missing api_url or api_token"));
    }
    // A line break or other control character cannot travel in an Authorization header: stored,
    // it would fail every later job.
    if (std::any_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; })) {
        co_return errorReply(400, QStringLiteral("Invalid api_token"));
    }
    const QString origin = QString::fromUtf8(request.header("Origin").value_or(QByteArray()));
    // Copy the callback: the server may be stopped and deleted while it runs.
    const auto onConfigure = callbacks_.onConfigure;
    try {
        if (onConfigure) {
            co_await onConfigure(url, token, origin, request.caller);
        }
    } catch (const ForbiddenError& e) {
        co_return errorReply(403, e.message());
    } catch (const std::exception& e) {
        co_return errorReply(500, errorText(e));
    }
    co_return jsonMessage("Settings updated", 200);
}

QCoro::Task<Response> LocalHttpServer::preflight_(Request request)
{
    Response response = Response::empty(200);
    // Browsers ask before a public page may call a service on the private network.
    if (request.header("Access-Control-Request-Private-Network").value_or(QByteArray()).trimmed().toLower() == "true") {
        response.setHeader("Access-Control-Allow-Private-Network", "true");
    }
    co_return response;
}

} // namespace korvel
