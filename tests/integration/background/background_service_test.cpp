// SPDX-License-Identifier: GPL-3.0-or-later
// The service logic in this process, behind a fake channel: what the real process cannot
// show cheaply (a taken port, /configure, the deep link, commands after "stop").
#include "app/services/background_service.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_task.h"

#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace korvel {
namespace {

using test::freePort;
using test::request;
using test::run;

class FakeChannel : public BackgroundServiceChannel {
public:
    // Handlers are keyed by command name; registering the same name again replaces the earlier
    // one.
    void listen(const QString& command, CommandHandler handler) override { handlers[command] = std::move(handler); }
    void sendEvent(const QString& event, const Json& data) override { events.emplace_back(event, data); }
    void stopService() override { ++stops; }

    // Fails the test if the service registered no handler for `name`; otherwise the handler is
    // called synchronously.
    void command(const QString& name, std::optional<Json> data = std::nullopt)
    {
        ASSERT_TRUE(handlers.count(name)) << qPrintable(name);
        handlers.at(name)(std::move(data));
    }

    std::map<QString, CommandHandler> handlers;
    std::vector<std::pair<QString, Json>> events;
    // How often the service asked its channel to stop.
    int stops = 0;
};

class StubSource : public InvoiceSource {
public:
    // Answers immediately with a name and a total of 10, so fetching never waits.
    QCoro::Task<InvoiceData> fetchInvoice(qint64 id) override { co_return make(id); }
    QCoro::Task<InvoiceData> fetchOrder(qint64 id) override { co_return make(id); }

private:
    static InvoiceData make(qint64 id)
    {
        InvoiceData data;
        data.number = QString::number(id);
        data.customerName = QStringLiteral("Walk-in");
        data.total = 10;
        return data;
    }
};

class BackgroundServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The QSettings object writes its values out when it is destroyed at the end of SetUp.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("api_url"), QStringLiteral("https://billing.example"));
        ini.setValue(QStringLiteral("api_token"), QStringLiteral("tok"));
        ini.setValue(QStringLiteral("server_port"), port);
        // The page the tests call from; the service asks nobody about others.
        ini.setValue(QStringLiteral("allowed_origins"), QStringLiteral("https://shop.example"));
    }

    void start()
    {
        BackgroundService::Dependencies deps;
        // Each call makes a fresh SettingsService over the same ini file, with tokens held in
        // memory.
        deps.makeSettings = [p = path] {
            return std::make_unique<SettingsService>([p] { return std::make_unique<IniPreferencesStore>(p); },
                                                     std::make_unique<MemoryTokenVault>());
        };
        // Records the URL and token of every client made, so a test can see what a job fetched
        // with.
        deps.makeApiClient = [this](QString url, QString token) -> std::unique_ptr<InvoiceSource> {
            clients.emplace_back(url, token);
            return std::make_unique<StubSource>();
        };
        // Printing always succeeds, so a job's outcome depends only on the settings and the fetch.
        deps.printInvoice = [](PrinterConfig, InvoiceData) -> QCoro::Task<PrintResult> { co_return PrintResult::ok(); };
        deps.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            // Records every URL first, then returns whatever the test's opener returns, or true if
            // none is set. A throw from the opener reaches the service.
            return openUrl ? openUrl(url) : true;
        };
        service = std::make_unique<BackgroundService>(std::move(deps));
        // backgroundMain gets the fake channel; the tests then drive it through channel.command
        // and HTTP requests.
        run(service->backgroundMain(&channel));
    }

    std::string lastEvent(const char* name) const
    {
        // Searches from the newest event backwards, and returns "" when no event of that name
        // exists.
        for (auto it = channel.events.rbegin(); it != channel.events.rend(); ++it) {
            if (it->first == QLatin1String(name)) {
                return it->second.dump();
            }
        }
        return {};
    }

    void setPrinter()
    {
        // Written after start; the job that follows in the configure test still reaches the fetch
        // with this printer in place.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("printer_config"),
                     QStringLiteral(R"({"name":"Till","address":"Q","type":"windowsPrinter","paperWidth":"mm80"})"));
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("s.ini"));
    quint16 port = freePort();
    FakeChannel channel;
    std::unique_ptr<BackgroundService> service;
    std::vector<std::pair<QString, QString>> clients;
    std::vector<QUrl> opened;
    std::function<bool(const QUrl&)> openUrl;
};

TEST(NoPrinterJobEvent, KeepsTheRequestTypeAsItIs)
{
    // A missing or null type becomes "invoice"; any other value, an array included, is copied
    // unchanged.
    const std::pair<Json, Json> cases[] = {
        {Json::object(), "invoice"},
        {{{"type", nullptr}, {"id", 1}}, "invoice"},
        {{{"type", "order"}, {"id", 1}}, "order"},
        {{{"type", 7}, {"id", 1}}, 7},
        {{{"type", {1, 2}}, {"id", 1}}, {1, 2}},
    };
    for (const auto& [request, type] : cases) {
        SCOPED_TRACE(request.dump());
        const Json event = noPrinterJobEvent(request);
        EXPECT_EQ(event["type"], type);
        EXPECT_EQ(event["recordId"], 0);
        EXPECT_EQ(event["status"], "failed");
        EXPECT_EQ(event["error"], "No printer configured");
    }
}

TEST_F(BackgroundServiceTest, PortTakenIsReportedAndTheNextRestartRetries)
{
    auto holder = std::make_unique<QTcpServer>();
    // The port is taken before start, so the first listen fails.
    ASSERT_TRUE(holder->listen(QHostAddress::AnyIPv4, port));
    start();
    ASSERT_EQ(channel.events.size(), 1u);
    const Json& failed = channel.events.at(0).second;
    // Exactly two members, "running" first, with an error that names the port.
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed.begin().key(), "running");
    EXPECT_EQ(failed["running"], false);
    EXPECT_NE(failed["error"].get<std::string>().find(std::to_string(port)), std::string::npos) << failed.dump();

    // Frees the port; the restart must then succeed on the same port.
    holder.reset();
    channel.command(QStringLiteral("restart"));
    // The restart completes asynchronously, so the test waits for its event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.events.size() == 2; }));
    EXPECT_EQ(lastEvent("serverStatus"), Json({{"running", true}, {"port", port}}).dump());
}

TEST_F(BackgroundServiceTest, ConfigureKeepsTheBackendOriginAndRefusesAnother)
{
    start();
    struct Case {
        const char* body;
        int status;
        QString storedUrl;
        QString storedToken;
    };
    // The first body is accepted, losing its trailing slash and the spaces around the token. A
    // different host, or the same host over http, is refused, and the stored values stay those
    // accepted first.
    const Case cases[] = {
        {R"({"api_url":"https://billing.example/v2/","api_token":" tok2 "})", 200,
         QStringLiteral("https://billing.example/v2"), QStringLiteral("tok2")},
        {R"({"api_url":"https://elsewhere.example","api_token":"stolen"})", 403,
         QStringLiteral("https://billing.example/v2"), QStringLiteral("tok2")},
        {R"({"api_url":"http://billing.example","api_token":"stolen"})", 403,
         QStringLiteral("https://billing.example/v2"), QStringLiteral("tok2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto reply = request(port, "POST", "/configure", c.body, {"Origin: https://shop.example"});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << reply->body.constData();
        if (c.status == 403) {
            EXPECT_EQ(reply->body, R"({"success":false,"error":"Backend change refused"})");
        }
        EXPECT_EQ(service->settings()->apiUrl(), c.storedUrl);
        EXPECT_EQ(service->settings()->apiToken(), c.storedToken);
    }

    // The next job fetches with what was accepted, through the same server.
    setPrinter();
    // One client is made, with the URL and token accepted above.
    channel.command(QStringLiteral("printJob"), Json{{"type", "invoice"}, {"id", 1}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clients.empty(); }));
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0], std::make_pair(QStringLiteral("https://billing.example/v2"), QStringLiteral("tok2")));
}

TEST_F(BackgroundServiceTest, OpenSettingsOpensTheDeepLinkWhateverComesOfIt)
{
    // The reply must be the same whether opening succeeds, is refused or throws.
    const std::pair<const char*, std::function<bool(const QUrl&)>> openers[] = {
        {"opened", [](const QUrl&) { return true; }},
        {"refused", [](const QUrl&) { return false; }},
        {"threw", [](const QUrl&) -> bool { throw std::runtime_error("no handler"); }},
    };
    start();
    for (const auto& [name, opener] : openers) {
        SCOPED_TRACE(name);
        openUrl = opener;
        opened.clear();
        const auto reply = request(port, "GET", "/open-settings");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }));
        ASSERT_EQ(opened.size(), 1u);
        // The deep link is opened exactly once per request.
        EXPECT_EQ(opened[0], QUrl(QStringLiteral("velmora://settings")));
        // The server still answers after the opener threw.
        const auto health = request(port, "GET", "/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
    }
}

TEST_F(BackgroundServiceTest, StopClosesThePortAndLaterCommandsAreIgnored)
{
    start();
    // The port accepts connections before the stop.
    ASSERT_TRUE(test::RawHttpClient(port).isConnected());
    channel.command(QStringLiteral("stop"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.stops == 1; }));
    EXPECT_EQ(channel.stops, 1);
    EXPECT_FALSE(test::RawHttpClient(port).isConnected());

    const size_t events = channel.events.size();
    channel.command(QStringLiteral("restart"));
    channel.command(QStringLiteral("printJob"), Json{{"type", "invoice"}, {"id", 1}});
    channel.command(QStringLiteral("stop"));
    // Lets any queued work from the three commands run before counting.
    QCoreApplication::processEvents();
    // After the stop, no command adds an event or a second stop.
    EXPECT_EQ(channel.events.size(), events);
    EXPECT_EQ(channel.stops, 1);
    EXPECT_FALSE(test::RawHttpClient(port).isConnected());
}

TEST_F(BackgroundServiceTest, PrintJobRunsThroughTheOrchestratorWithoutAPrinterCheck)
{
    start();
    // No printer chosen: the job reaches the printer lookup and fails there.
    channel.command(QStringLiteral("printJob"), Json{{"type", "order"}, {"id", "57"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastEvent("jobStatus").find("\"failed\"") != std::string::npos; }));
    std::vector<std::string> statuses;
    for (const auto& [name, data] : channel.events) {
        if (name == QLatin1String("jobStatus")) {
            statuses.push_back(data["status"]);
        }
    }
    // The job fetches before it looks up the printer, so it fails after "fetching".
    EXPECT_EQ(statuses, (std::vector<std::string>{"queued", "fetching", "failed"}));
    EXPECT_NE(lastEvent("jobStatus").find("No printer configured"), std::string::npos);
}

} // namespace
} // namespace korvel
