// SPDX-License-Identifier: GPL-3.0-or-later
// Raw bytes from a client, as the local server's listener receives them over loopback: the
// request parser, the limits, the router and the handlers must answer or close, never crash,
// hang or leak. One server for the run; each input is one connection that sends the bytes
// and then closes its sending side.
#include "app/services/local_http_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QCoreApplication* app = nullptr;
korvel::LocalHttpServer* server = nullptr;
quint16 port = 0;

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) {
        return 0;
    }
    return probe.serverPort();
}

void spin(int maxMs, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < maxMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    app = new QCoreApplication(qtArgc, qtArgv);
    korvel::LocalHttpServer::Callbacks callbacks;
    callbacks.onPrint = [](korvel::Json, std::optional<QString>) { return korvel::LocalHttpServer::PrintAdmission{}; };
    callbacks.onConfigure = [](QString url, QString, QString,
                               std::shared_ptr<const korvel::http::Caller>) -> QCoro::Task<void> {
        // Both ways out of a configure: refused and failed.
        if (url.startsWith(QLatin1String("http://other"))) {
            throw korvel::ForbiddenError(QStringLiteral("Backend change refused"));
        }
        if (url.size() > 40) {
            throw korvel::AppException(QStringLiteral("could not store"));
        }
        co_return;
    };
    callbacks.onOpenSettings = []() -> QCoro::Task<void> { co_return; };
    callbacks.isPrinterConfigured = [] { return true; };
    // Small limits, so short inputs reach the 413 and header-size paths too.
    korvel::http::Limits limits;
    limits.maxBodyBytes = 2048;
    limits.maxHeaderBytes = 1024;
    limits.idleTimeout = std::chrono::milliseconds(2000);
    for (int attempt = 0; attempt < 5 && server == nullptr; ++attempt) {
        port = freePort();
        auto candidate = std::make_unique<korvel::LocalHttpServer>(port, callbacks, limits);
        bool started = false;
        auto start = [](korvel::LocalHttpServer* s, bool* ok) -> QCoro::Task<void> {
            try {
                co_await s->start();
                *ok = true;
            } catch (const std::exception&) {
            }
        };
        QCoro::waitFor(start(candidate.get(), &started));
        if (started) {
            server = candidate.release();
        }
    }
    if (server == nullptr) {
        std::fprintf(stderr, "fuzz_http_request: the server could not listen\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(2000)) {
        std::abort();
    }
    client.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    spin(1000, [&] { return client.bytesToWrite() == 0; });
    // The request is complete as far as this client goes; whatever the server does with a
    // partial one, it must not wait for more.
    ::shutdown(static_cast<int>(client.socketDescriptor()), SHUT_WR);
    spin(3000, [&] {
        client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    });
    client.abort();
    // Let the server side see the close and delete its connection before the next input.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
