// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/local_http_server.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace korvel::test {

// A started server on a free port whose callbacks record what they were given.
class ServerFixture : public ::testing::Test {
protected:
    // Each callback appends to a fixture field, so a test reads those fields to see what the
    // server passed. configureDelay, configureError and printerConfigured are read when a callback
    // fires, not when it is built. The lambdas capture this, so the fixture must outlive the
    // server, which TearDown makes sure of.
    void startServer(http::Limits limits = {})
    {
        port = freePort();
        LocalHttpServer::Callbacks callbacks;
        // The key is stored as soon as a print is admitted, but the request reaches printed only
        // when the admission's run task executes. A request that is admitted but never run
        // therefore shows up in keys and not in printed.
        callbacks.onPrint = [this](Json request, std::optional<QString> key) {
            keys.push_back(key);
            LocalHttpServer::PrintAdmission admission;
            admission.run = [this, request = std::move(request)]() -> QCoro::Task<void> {
                printed.push_back(request);
                co_return;
            };
            return admission;
        };
        // The arguments are stored before the delay and before any error, so a slow or failing
        // configure still appears in configured.
        callbacks.onConfigure = [this](QString url, QString token, QString origin,
                                       std::shared_ptr<const http::Caller> caller) -> QCoro::Task<void> {
            configured.push_back({url, token, origin, std::move(caller)});
            // A zero delay skips the timer entirely. A positive one suspends the coroutine on a
            // single-shot QTimer without blocking the event loop.
            if (configureDelay.count() > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(configureDelay);
                co_await timer;
            }
            // The stored exception is rethrown after the delay, so the failure comes out of the
            // awaited task.
            if (configureError) {
                std::rethrow_exception(configureError);
            }
        };
        callbacks.onOpenSettings = [this]() -> QCoro::Task<void> {
            ++openSettingsCalls;
            co_return;
        };
        callbacks.isPrinterConfigured = [this] { return printerConfigured; };
        server = std::make_unique<LocalHttpServer>(port, std::move(callbacks), limits);
        run(server->start());
    }

    // The server is stopped only if startServer built one; a test that never started it leaves
    // server null.
    void TearDown() override
    {
        if (server) {
            run(server->stop());
        }
    }

    struct Configure {
        QString url, token, origin;
        std::shared_ptr<const http::Caller> caller;
    };

    quint16 port = 0;
    std::unique_ptr<LocalHttpServer> server;
    std::vector<Json> printed;
    std::vector<std::optional<QString>> keys;
    std::vector<Configure> configured;
    std::chrono::milliseconds configureDelay{0};
    std::exception_ptr configureError;
    int openSettingsCalls = 0;
    bool printerConfigured = false;
};

// The whole response body is parsed as one JSON document.
inline Json bodyJson(const RawResponse& response)
{
    return Json::parse(response.body.constBegin(), response.body.constEnd());
}

// All three CORS headers are compared byte for byte with fixed values.
inline void expectCors(const RawResponse& response)
{
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), QByteArray("*"));
    EXPECT_EQ(response.header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
    EXPECT_EQ(response.header("Access-Control-Allow-Headers"),
              QByteArray("Content-Type, Authorization, Idempotency-Key"));
}

} // namespace korvel::test
