// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/app_exception.h"
#include "app/base/strings.h"
#include "app/http/http_server.h"
#include "app/http/router.h"
#include "app/models/print_job.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace korvel {

class JobStore;

// Thrown by the configure callback when a change of backend is not allowed; the reply is 403.
class ForbiddenError : public AppException {
public:
    using AppException::AppException;
};

// The door through which the web billing application asks for prints. It answers a handful
// of routes with small JSON replies, allows any web page to call it, and hands the real work
// to its owner's callbacks.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    // What became of a /print request the server found well-formed.
    struct PrintAdmission {
        enum class Outcome {
            accepted, // a new job: 202 with its id
            repeated, // the key came with the same record before: 200 with that job, nothing printed
            conflict  // the key came with another record: 409
        };
        Outcome outcome = Outcome::accepted;
        PrintJobPtr job;
        // Accepted: runs the job, started right after the reply has gone out.
        std::function<QCoro::Task<void>()> run;
    };

    struct Callbacks {
        // Called at once with the request object and its Idempotency-Key, if it had one.
        std::function<PrintAdmission(Json request, std::optional<QString> idempotencyKey)> onPrint;
        // The request's Origin header goes along, so the owner can ask before a page repoints
        // the backend, and so does its caller: an answer that comes after the caller left
        // must change nothing.
        std::function<QCoro::Task<void>(QString url, QString token, QString origin,
                                        std::shared_ptr<const http::Caller> caller)>
            onConfigure;
        std::function<QCoro::Task<void>()> onOpenSettings;
        std::function<bool()> isPrinterConfigured;
        // A page's Origin on a route that acts (print, jobs, configure, open-settings): whether
        // it may; may ask the person at the till. Without it every page may.
        std::function<QCoro::Task<bool>(QString origin, std::shared_ptr<const http::Caller> caller)> admitOrigin;
        // The same without asking, for preflights.
        std::function<bool(const QString& origin)> isOriginApproved;
        // The chosen printer's {"name", "state", "reasons"} for /health, or null; quick.
        std::function<QCoro::Task<Json>()> printerStatus;
        // The service's jobs for /jobs; without a store there are none.
        JobStore* jobs = nullptr;
    };

    // The longest a GET /jobs/{id}?wait= may wait, in seconds.
    static constexpr int kMaxWaitSeconds = 60;

    LocalHttpServer(qint64 port, Callbacks callbacks, http::Limits limits = {}, QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // The port served on once listening (the system's pick for a configured 0), else the one
    // configured.
    qint64 port() const;
    qint64 configuredPort() const { return port_; }
    bool isListening() const;

    // Listens on 0.0.0.0:port; throws with the socket's error text when it cannot.
    QCoro::Task<void> start();
    // Closes the listener and drops open connections; requests in flight are abandoned.
    QCoro::Task<void> stop();

    // Every reply carries these (404s and errors too).
    static void addCorsHeaders(http::Response& response);
    // Every error reply, the transport's included: "success" false and the message as
    // "error"; a route nobody serves gets the message as plain text.
    static http::Response errorReply(int status, const QString& message);

private:
    void buildRoutes_();
    QCoro::Task<http::Response> handle_(http::Request request);

    QCoro::Task<http::Response> health_(http::Request request);
    QCoro::Task<http::Response> status_(http::Request request);
    QCoro::Task<http::Response> openSettings_(http::Request request);
    QCoro::Task<http::Response> print_(http::Request request);
    QCoro::Task<http::Response> configure_(http::Request request);
    QCoro::Task<http::Response> jobs_(http::Request request);
    QCoro::Task<http::Response> job_(http::Request request);
    QCoro::Task<http::Response> preflight_(http::Request request);

    qint64 port_;
    Callbacks callbacks_;
    QPointer<JobStore> jobStore_;
    http::Limits limits_;
    http::Router router_;
    std::unique_ptr<http::Server> listener_;
};

} // namespace korvel
