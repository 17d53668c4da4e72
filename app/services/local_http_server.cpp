// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/local_http_server.h"

#include "app/base/detached.h"
#include "app/services/job_store.h"
#include "korvel/version.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QTimer>
#include <QUrl>

#include <chrono>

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

// 1 to 255 visible ASCII characters; anything else cannot be told apart reliably from a
// header that a proxy or a client mangled.
std::optional<QString> idempotencyKeyOf(const QByteArray& value, bool& valid)
{
    valid = !value.isEmpty() && value.size() <= 255;
    for (const char c : value) {
        valid = valid && c >= 0x21 && c <= 0x7E;
    }
    return valid ? std::optional<QString>(QString::fromLatin1(value)) : std::nullopt;
}

// The routes that act or tell about prints; /health and /status stay open so a page can find
// the service.
bool isGuarded(const QString& path)
{
    return path == u"/print" || path == u"/configure" || path == u"/open-settings" || path == u"/jobs" ||
           path.startsWith(u"/jobs/");
}

Response jobNotFound()
{
    Json body = Json::object();
    body["success"] = false;
    body["error"] = "Job not found";
    return Response::json(body, 404);
}

} // namespace

LocalHttpServer::LocalHttpServer(qint64 port, Callbacks callbacks, http::Limits limits, QObject* parent)
    : QObject(parent)
    , port_(port)
    , callbacks_(std::move(callbacks))
    , jobStore_(callbacks_.jobs)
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
                       QByteArrayLiteral("Content-Type, Authorization, Idempotency-Key"));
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
    router_.add(QStringLiteral("GET"), QStringLiteral("/jobs"), bind(&LocalHttpServer::jobs_));
    router_.add(QStringLiteral("GET"), QStringLiteral("/jobs/"),
                [](Request) -> QCoro::Task<Response> { co_return jobNotFound(); });
    router_.addPrefix(QStringLiteral("GET"), QStringLiteral("/jobs/"), bind(&LocalHttpServer::job_));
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
    if (isGuarded(request.path)) {
        const std::optional<QByteArray> origin = request.header("Origin");
        const auto admitOrigin = callbacks_.admitOrigin;
        if (origin && admitOrigin) {
            const bool admitted = co_await admitOrigin(QString::fromUtf8(*origin), request.caller);
            if (!admitted) {
                co_return errorReply(403, QStringLiteral("Origin not allowed"));
            }
        } else if (!origin && request.path == u"/configure" && request.caller && !request.caller->isLocal()) {
            // No page, no browser's word for where it comes from: only this computer may
            // change where the service fetches from and with whose token.
            co_return errorReply(403, QStringLiteral("Not allowed from another computer"));
        }
    }
    Response routed = co_await handler(std::move(request));
    co_return routed;
}

QCoro::Task<Response> LocalHttpServer::health_(Request)
{
    // Asked first, while the callbacks surely exist; the rest is read after.
    const bool printerConfigured = callbacks_.isPrinterConfigured ? callbacks_.isPrinterConfigured() : false;
    const auto printerStatus = callbacks_.printerStatus;
    Json printer = nullptr;
    if (printerStatus) {
        Json asked = co_await printerStatus();
        printer = std::move(asked);
    }
    Json body = Json::object();
    body["status"] = "ok";
    body["service"] = "velmora";
    body["version"] = "1.0.0";
    body["platform"] = kPlatform;
    body["printer_configured"] = printerConfigured;
    body["printer"] = std::move(printer);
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
        std::optional<QString> key;
        if (const std::optional<QByteArray> header = request.header("Idempotency-Key")) {
            bool valid = false;
            key = idempotencyKeyOf(header->trimmed(), valid);
            if (!valid) {
                co_return errorReply(400, QStringLiteral("Invalid Idempotency-Key: 1 to 255 visible ASCII characters"));
            }
        }
        Json object = request.jsonObject();
        const auto type = object.find("type");
        const auto id = object.find("id");
        if (type == object.end() || type->is_null() || id == object.end() || id->is_null()) {
            co_return errorReply(400, QStringLiteral("Missing required fields: type, id"));
        }
        if (!callbacks_.onPrint) {
            co_return jsonMessage("Print job queued", 202);
        }
        PrintAdmission admission = callbacks_.onPrint(std::move(object), std::move(key));
        if (admission.outcome == PrintAdmission::Outcome::conflict) {
            co_return errorReply(409, QStringLiteral("Idempotency-Key was already used for another print"));
        }
        const bool repeated = admission.outcome == PrintAdmission::Outcome::repeated;
        Json body = Json::object();
        body["success"] = true;
        body["message"] = repeated ? "Print job already received" : "Print job queued";
        if (admission.job) {
            body["job_id"] = ss(admission.job->id);
            if (repeated) {
                body["status"] = ss(printJobStatusName(admission.job->status));
            }
        }
        if (admission.run) {
            runAfterReply(std::move(admission.run), QStringLiteral("print"));
        }
        co_return Response::json(body, repeated ? 200 : 202);
    } catch (const std::exception& e) {
        co_return errorReply(500, errorText(e));
    }
}

QCoro::Task<Response> LocalHttpServer::jobs_(Request request)
{
    int limit = JobStore::kMaxJobs;
    if (const std::optional<QString> given = request.queryValue(QStringLiteral("limit"))) {
        bool ok = false;
        limit = given->toInt(&ok);
        if (!ok || limit < 1) {
            co_return errorReply(400, QStringLiteral("Invalid limit: a whole number from 1 to 200"));
        }
        limit = std::min(limit, JobStore::kMaxJobs);
    }
    Json list = Json::array();
    if (jobStore_) {
        for (const PrintJobPtr& job : jobStore_->newest(limit)) {
            list.push_back(job->toApiMap());
        }
    }
    Json body = Json::object();
    body["jobs"] = std::move(list);
    co_return Response::json(body);
}

QCoro::Task<Response> LocalHttpServer::job_(Request request)
{
    using namespace std::chrono;
    milliseconds wait{0};
    if (const std::optional<QString> given = request.queryValue(QStringLiteral("wait"))) {
        bool ok = false;
        const double seconds = given->toDouble(&ok);
        if (!ok || !(seconds >= 0) || seconds > kMaxWaitSeconds) {
            co_return errorReply(400, QStringLiteral("Invalid wait: seconds from 0 to %1").arg(kMaxWaitSeconds));
        }
        wait = milliseconds(static_cast<qint64>(seconds * 1000));
    }
    // The store may go (the service stopping) while the request waits.
    QPointer<JobStore> store = jobStore_;
    const PrintJobPtr job = store ? store->find(request.path.mid(QStringLiteral("/jobs/").size())) : nullptr;
    if (!job) {
        co_return jobNotFound();
    }
    const auto deadline = steady_clock::now() + wait;
    // In slices, so a caller that has left or a store that has gone ends the wait soon.
    constexpr milliseconds kSlice{1000};
    while (!job->isFinished() && store && (!request.caller || request.caller->isConnected())) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        JobStore* const watched = store.data();
        const auto changed = co_await qCoro(watched, &JobStore::jobChanged, std::min(left, kSlice));
        (void)changed;
    }
    co_return Response::json(job->toApiMap());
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
    // Every fetch appends its path to this URL: a query or fragment would swallow that path,
    // and a user name or password would be sent to whatever host it names.
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid() || !parsed.userInfo().isEmpty() || parsed.hasQuery() || parsed.hasFragment()) {
        co_return errorReply(400, QStringLiteral("Invalid api_url: no user name, password, query or fragment"));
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
    // Browsers ask before a public page may call a service on the private network; only a
    // page that may use the service is told yes.
    const QString origin = QString::fromUtf8(request.header("Origin").value_or(QByteArray()));
    const bool approved = !callbacks_.isOriginApproved || callbacks_.isOriginApproved(origin);
    const QByteArray asked = request.header("Access-Control-Request-Private-Network").value_or(QByteArray());
    const QByteArray askedLocal = request.header("Access-Control-Request-Local-Network").value_or(QByteArray());
    if (approved && asked.trimmed().toLower() == "true") {
        response.setHeader("Access-Control-Allow-Private-Network", "true");
    }
    if (approved && askedLocal.trimmed().toLower() == "true") {
        response.setHeader("Access-Control-Allow-Local-Network", "true");
    }
    co_return response;
}

} // namespace korvel
