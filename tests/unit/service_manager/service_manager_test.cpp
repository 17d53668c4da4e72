// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/service_manager.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_task.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvel {
namespace {

using test::freePort;
using test::RawHttpClient;
using test::request;
using test::run;

// Serves every record as a one-line invoice; "order" fetches are recorded as such.
class StubSource : public InvoiceSource {
public:
    // Each fetch finishes without awaiting anything and hands back a record whose type names which
    // of the two fetches served it, so a job's type shows which fetch the manager used.
    QCoro::Task<InvoiceData> fetchInvoice(qint64 id) override { co_return make(id, QStringLiteral("invoice")); }
    QCoro::Task<InvoiceData> fetchOrder(qint64 id) override { co_return make(id, QStringLiteral("order")); }

private:
    // The id goes into number as text, and the print stub in makeManager parses it back with
    // toLongLong, so the id's parity alone decides whether the print succeeds.
    static InvoiceData make(qint64 id, const QString& type)
    {
        InvoiceData data;
        data.number = QString::number(id);
        data.customerName = QStringLiteral("Walk-in");
        data.total = 10;
        data.type = type;
        return data;
    }
};

// Stands for the person at the till: holds each question until the test answers it, or
// answers at once when told to. A withdrawn question gets answerWhenWithdrawn, as from a
// dialog that reported Allow while it was being closed: that answer must not count.
class Person : public QObject {
    Q_OBJECT
public:
    // Logs the question, then answers at once when answerAtOnce is set. Otherwise it keeps the
    // question open and waits for answered, which answer() or the question's withdrawn signal
    // emits. The withdrawal reason is recorded after either kind of ending.
    QCoro::Task<bool> ask(const ConsentQuestion& question)
    {
        // Recorded before any answer, so tests can wait on asked being non-empty to know the
        // question has reached the person.
        asked.emplace_back(question.origin(), question.newUrl());
        if (answerAtOnce) {
            co_return *answerAtOnce;
        }
        // A raw pointer that tests poll to see a question pending; it is set to null again before
        // ask returns, so it never outlives the wait.
        open = &question;
        // Re-emitting answered with answerWhenWithdrawn resumes the co_await below. The default of
        // true means a withdrawn question returns Allow, and the tests then check that this answer
        // changed nothing.
        connect(&question, &ConsentQuestion::withdrawn, this, [this] { Q_EMIT answered(answerWhenWithdrawn); });
        bool answer = answerWhenWithdrawn;
        // A question withdrawn before this point has already sent its withdrawn signal, so waiting
        // on answered would never resume; the preset answer is taken instead.
        if (!question.isWithdrawn()) {
            answer = co_await qCoro(this, &Person::answered);
        }
        // Pushed once per question that went through the wait, answered or withdrawn, so
        // withdrawals.size() counts finished waits.
        withdrawals.push_back(question.withdrawal());
        open = nullptr;
        co_return answer;
    }

    // Resumes a pending ask; with no question open, no waiter receives the signal.
    void answer(bool allowed) { Q_EMIT answered(allowed); }
    // Resets the per-case record between loop iterations; answerWhenWithdrawn and open are left as
    // they are.
    void forget()
    {
        answerAtOnce.reset();
        asked.clear();
        withdrawals.clear();
    }

    // While set, ask returns this value without opening the question or waiting.
    std::optional<bool> answerAtOnce;
    bool answerWhenWithdrawn = true;
    const ConsentQuestion* open = nullptr;
    // One (origin, new URL) pair per question asked, in order.
    std::vector<std::pair<QString, QString>> asked;
    std::vector<ConsentQuestion::Withdrawal> withdrawals;

Q_SIGNALS:
    void answered(bool allowed);
};

// Builds a raw POST to /configure from the allowed page's origin, with Content-Length taken from
// the body's size. Sending it through a RawHttpClient lets a test leave the request open while the
// consent question is pending and read the reply later.
QByteArray configureRequest(const QByteArray& url)
{
    const QByteArray body = R"({"api_url":")" + url + R"(","api_token":"t"})";
    return "POST /configure HTTP/1.1\r\nHost: x\r\nOrigin: https://page.example\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The exact body of a refused backend change; the tests compare replies with it byte for byte.
const QByteArray kRefused = R"({"success":false,"error":"Backend change refused"})";

// Gives each test a fresh INI file in a temporary directory and a logged-in settings service on a
// free port, with one allowed origin.
class ServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store factory captures a path inside the test's own temporary directory, so no test
        // sees another's stored values.
        settings = std::make_unique<SettingsService>(
            [path = dir.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
            std::make_unique<MemoryTokenVault>());
        // Load runs before any setter, because setters throw while no store has been loaded.
        run(settings->load());
        // The same port goes into the settings and into listening(port), so a probe checks the
        // port the manager was told to use.
        port = freePort();
        run(settings->setPort(port));
        // A URL with a token counts as logged in, so initialize starts the server in most tests
        // unless a test calls clearAuth first.
        run(settings->setApiSettings(QStringLiteral("https://billing.example"), QStringLiteral("tok")));
        // The page the tests call from; what it may do once approved is what they look at.
        run(settings->setAllowedOrigins({QStringLiteral("https://page.example")}));
    }

    // Builds the manager with the test doubles below but does not start it; every caller runs
    // initialize itself.
    void makeManager()
    {
        ServiceManager::Dependencies deps;
        // Each client the manager makes is logged with its URL and token. clients.size() therefore
        // counts the jobs that reached the backend, and an empty list proves no fetch was made.
        deps.makeApiClient = [this](QString url, QString token) -> std::unique_ptr<InvoiceSource> {
            clients.push_back({url, token});
            return std::make_unique<StubSource>();
        };
        // Records with an odd number print; even ones fail. A print takes printTime.
        deps.printInvoice = [this](PrinterConfig, InvoiceData invoice) -> QCoro::Task<PrintResult> {
            // With printTime at zero the print finishes without suspending. A positive value keeps
            // the job in the printing state long enough for a test to observe it.
            if (printTime.count() > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(printTime);
                co_await timer;
            }
            // Example: ids 1 and 3 print and id 2 fails with "paper out", which is why
            // OnlyPrintedJobsAreCounted expects a count of 2.
            co_return invoice.number.toLongLong() % 2 ? PrintResult::ok()
                                                      : PrintResult::failure(QStringLiteral("paper out"));
        };
        // The lambda reads the interfaces member each time it is called, so the LanAddress test
        // fills it before the manager asks.
        deps.listInterfaces = [this] { return interfaces; };
        // The value is copied when the manager is built, so a test that shortens the timeout must
        // do so before makeManager.
        deps.consentTimeout = consentTimeout;
        // The manager keeps a reference to settings; settings is declared before manager, so it is
        // destroyed after it.
        manager = std::make_unique<ServiceManager>(*settings, std::move(deps));
    }

    // A running manager whose consent is asked of person.
    void startWithPerson()
    {
        makeManager();
        // The callback is set before initialize, so the server it starts already asks the person.
        manager->setConsentCallback([this](const ConsentQuestion& question) { return person.ask(question); });
        run(manager->initialize());
    }

    void setPrinter()
    {
        run(settings->setPrinter(
            {QStringLiteral("Till"), QStringLiteral("Q"), PrinterType::windowsPrinter, PaperWidth::mm80}));
    }

    // True when a TCP connection to the port can be opened, that is, when something is listening
    // there.
    static bool listening(quint16 p) { return test::RawHttpClient(p).isConnected(); }

    QTemporaryDir dir;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<ServiceManager> manager;
    // One inner list per interface, each holding that interface's addresses in walk order.
    QList<QList<QHostAddress>> interfaces;
    std::vector<std::pair<QString, QString>> clients;
    std::chrono::milliseconds printTime{0};
    std::chrono::milliseconds consentTimeout = BackendConsent::kDefaultTimeout;
    Person person;
    quint16 port = 0;
};

// Without a token, initialize leaves no server at all and gives notLoggedInMessage as the reason.
// A login followed by onSettingsChanged starts the service, and a logout followed by
// onSettingsChanged stops it again.
TEST_F(ServiceManagerTest, TheServiceFollowsTheLogin)
{
    run(settings->clearAuth());
    setPrinter();
    makeManager();
    QSignalSpy changed(manager.get(), &ServiceManager::changed);
    run(manager->initialize());
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->errorMessage(), ServiceManager::notLoggedInMessage());
    EXPECT_EQ(manager->server(), nullptr);
    // Initialize emits changed exactly once, even when it ends without a running service.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(listening(port));

    // A login starts it.
    run(settings->saveLoginResult(settings->apiUrl(), QStringLiteral("tok"), QString(), QString()));
    // The manager does not act on the new login until onSettingsChanged is called.
    run(manager->onSettingsChanged());
    EXPECT_TRUE(manager->isRunning());
    EXPECT_FALSE(manager->errorMessage());
    EXPECT_TRUE(listening(port));

    // A logout stops it, says why, and nothing reaches the backend without a token any more.
    run(settings->clearAuth());
    run(manager->onSettingsChanged());
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->errorMessage(), ServiceManager::notLoggedInMessage());
    EXPECT_FALSE(listening(port));
    // The job is built by hand, because no print could have run while logged out.
    auto earlier = std::make_shared<PrintJob>();
    earlier->type = QStringLiteral("invoice");
    earlier->recordId = 7;
    run(manager->reprint(earlier));
    ASSERT_TRUE(manager->lastJob());
    EXPECT_EQ(manager->lastJob()->status, PrintJobStatus::failed);
    // The reprint fails with the not-logged-in message behind an "Exception: " prefix.
    EXPECT_EQ(manager->lastJob()->error, QStringLiteral("Exception: ") + ServiceManager::notLoggedInMessage());
    // No API client was made, so the request never reached the backend.
    EXPECT_TRUE(clients.empty());

    // Start asked for by hand while logged out still says why.
    run(manager->restartService());
    EXPECT_FALSE(listening(port));
    EXPECT_EQ(manager->errorMessage(), ServiceManager::notLoggedInMessage());
}

// onSettingsChanged before initialize creates no server; the login is acted on only once
// initialize runs.
TEST_F(ServiceManagerTest, NothingStartsOnALoginBeforeInitialize)
{
    run(settings->clearAuth());
    makeManager();
    run(settings->saveLoginResult(settings->apiUrl(), QStringLiteral("tok"), QString(), QString()));
    run(manager->onSettingsChanged());
    EXPECT_EQ(manager->server(), nullptr);
    run(manager->initialize());
    EXPECT_TRUE(manager->isRunning());
}

// A QTcpServer holding the port on every IPv4 address makes the first start fail.
// onSettingsChanged then retries the start even though no setting changed.
TEST_F(ServiceManagerTest, AFailedStartIsRetriedWhenTheSettingsChange)
{
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::AnyIPv4, port));
    makeManager();
    run(manager->initialize());
    ASSERT_FALSE(manager->isRunning());
    squatter.reset();
    run(manager->onSettingsChanged());
    EXPECT_TRUE(manager->isRunning());
    EXPECT_TRUE(listening(port));
}

// A reprint creates a new job object that keeps the original type and recordId, runs at once, and
// makes a client of its own.
TEST_F(ServiceManagerTest, AReprintIsANewJobForTheSameRecord)
{
    setPrinter();
    makeManager();
    run(manager->initialize());
    // A 202 only means the print was accepted; it runs afterwards, so the test waits for
    // printCount.
    ASSERT_EQ(request(port, "POST", "/print", R"({"type":"order","id":3})")->status, 202);
    ASSERT_TRUE(QTest::qWaitFor([this] { return manager->printCount() == 1; }, 3000));
    const PrintJobPtr first = manager->lastJob();
    run(manager->reprint(first));
    const std::vector<PrintJobPtr> jobs = manager->recentJobs();
    ASSERT_EQ(jobs.size(), 2u);
    // recentJobs lists the newest job first, so the original is at the back.
    EXPECT_EQ(jobs.back(), first); // newest first
    const PrintJobPtr again = jobs.front();
    EXPECT_NE(again, first);
    EXPECT_EQ(again->type, QStringLiteral("order"));
    EXPECT_EQ(again->recordId, 3);
    EXPECT_EQ(again->status, PrintJobStatus::done);
    EXPECT_EQ(manager->printCount(), 2);
    EXPECT_EQ(clients.size(), 2u);
}

// Initialize called before load must wait for the load and not judge the user logged out from the
// defaults. The port and token come from an INI file written beforehand.
TEST_F(ServiceManagerTest, InitializeWaitsForTheSettingsToLoad)
{
    const QString path = dir.filePath(QStringLiteral("early.ini"));
    const quint16 storedPort = freePort();
    {
        QSettings ini(path, QSettings::IniFormat);
        // The token is written raw, as from an earlier installation, and load accepts it as a
        // login.
        ini.setValue(QStringLiteral("api_token"), QStringLiteral("stored-token"));
        ini.setValue(QStringLiteral("server_port"), storedPort);
    }
    SettingsService fresh([path] { return std::make_unique<IniPreferencesStore>(path); },
                          std::make_unique<MemoryTokenVault>());
    // The dependencies are left default-constructed; the test only checks that the server starts.
    ServiceManager early(fresh, {});
    // The task is only created here; it is awaited after load has finished.
    auto starting = early.initialize(); // before load: must not decide "not logged in" yet
    run(fresh.load());
    run(std::move(starting));
    EXPECT_TRUE(early.isRunning());
    EXPECT_TRUE(listening(storedPort));
}

TEST_F(ServiceManagerTest, TakenPortIsReportedAndARestartRecoversOnceFreed)
{
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::AnyIPv4, port));
    makeManager();
    run(manager->initialize());
    EXPECT_FALSE(manager->isRunning());
    ASSERT_TRUE(manager->errorMessage());
    EXPECT_TRUE(manager->errorMessage()->startsWith(QStringLiteral("Exception: Could not listen on 0.0.0.0:")))
        << manager->errorMessage()->toStdString();
    EXPECT_NE(manager->server(), nullptr); // the failed server is kept

    squatter.reset();
    run(manager->restartService());
    EXPECT_TRUE(manager->isRunning());
    EXPECT_TRUE(listening(port));
}

// manager->port() follows the new setting at once, but the running server keeps the old port until
// onSettingsChanged restarts it on the new one.
TEST_F(ServiceManagerTest, APortChangeRestartsOnTheNewPort)
{
    makeManager();
    run(manager->initialize());
    ASSERT_TRUE(manager->isRunning());
    const quint16 newPort = freePort();
    run(settings->setPort(newPort));
    EXPECT_EQ(manager->port(), newPort);
    EXPECT_EQ(manager->server()->port(), port); // not in effect before onSettingsChanged
    run(manager->onSettingsChanged());
    EXPECT_TRUE(manager->isRunning());
    EXPECT_TRUE(listening(newPort));
    EXPECT_FALSE(listening(port));
}

// While logged out, a port change followed by onSettingsChanged still creates no server.
TEST_F(ServiceManagerTest, APortChangeWithoutAServerStartsNothing)
{
    run(settings->clearAuth());
    makeManager();
    run(manager->initialize());
    run(settings->setPort(freePort()));
    run(manager->onSettingsChanged());
    EXPECT_EQ(manager->server(), nullptr);
}

// With no printer set, the request is still accepted with 202. The job is recorded as failed with
// the printer message, its recordId stays 0 although the request named 77, no customer name is
// set, and no fetch is made.
TEST_F(ServiceManagerTest, PrintWithoutAPrinterRecordsOneFailedJob)
{
    makeManager();
    run(manager->initialize());
    const auto reply = request(port, "POST", "/print", R"({"type":"order","id":77})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);
    ASSERT_TRUE(QTest::qWaitFor([this] { return manager->lastJob() != nullptr; }, 3000));
    const PrintJob& job = *manager->lastJob();
    EXPECT_EQ(job.status, PrintJobStatus::failed);
    EXPECT_EQ(job.type, QStringLiteral("order"));
    EXPECT_EQ(job.recordId, 0);
    EXPECT_EQ(job.error, QStringLiteral("No printer configured. Go to Printer Settings."));
    EXPECT_FALSE(job.customerName);
    EXPECT_EQ(manager->printCount(), 0);
    EXPECT_TRUE(clients.empty()); // nothing was fetched
}

TEST_F(ServiceManagerTest, OnlyPrintedJobsAreCounted)
{
    setPrinter();
    makeManager();
    run(manager->initialize());
    for (const char* body :
         {R"({"type":"invoice","id":1})", R"({"type":"invoice","id":2})", R"({"type":"order","id":3})"}) {
        ASSERT_EQ(request(port, "POST", "/print", body)->status, 202);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // The wait ends once three clients were made and the newest job has reached done or a
            // later enumerator. It relies on the finished statuses being ordered at or after done.
            return clients.size() == 3 && manager->lastJob() && manager->lastJob()->status >= PrintJobStatus::done;
        },
        3000));
    // The short extra wait lets the earlier jobs, not only the last one, finish before the count
    // is read.
    QTest::qWait(50);
    EXPECT_EQ(manager->printCount(), 2);
    // The first client gets the URL and token stored in SetUp.
    EXPECT_EQ(clients.front(), std::make_pair(QStringLiteral("https://billing.example"), QStringLiteral("tok")));
}

// The host's case, an explicit 443 port and a path all differ from the stored URL, yet sameOrigin
// treats it as the same backend, so it is applied with no question. The stored URL loses its
// trailing slash, the token is trimmed, the next job's client gets the new token, and the server
// is not restarted.
TEST_F(ServiceManagerTest, ConfigureOnTheSameBackendTakesEffectForTheNextJob)
{
    setPrinter();
    makeManager();
    run(manager->initialize());
    const auto reply =
        request(port, "POST", "/configure", R"({"api_url":"https://BILLING.example:443/v2/","api_token":" rotated "})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(settings->apiUrl(), QStringLiteral("https://BILLING.example:443/v2"));
    EXPECT_EQ(settings->apiToken(), QStringLiteral("rotated"));
    ASSERT_EQ(request(port, "POST", "/print", R"({"type":"invoice","id":1})")->status, 202);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !clients.empty(); }, 3000));
    EXPECT_EQ(clients.back().second, QStringLiteral("rotated"));
    EXPECT_TRUE(manager->isRunning()); // no restart
}

TEST_F(ServiceManagerTest, ConfigureToAnotherBackendNeedsConsent)
{
    makeManager();
    run(manager->initialize());
    // This URL is on another origin than the stored backend, so applying it needs consent.
    const QByteArray body = R"({"api_url":"https://evil.example","api_token":"t"})";

    // With no consent callback set, the change is refused with 403 and the settings keep the old
    // URL.
    auto reply = request(port, "POST", "/configure", body, {"Origin: https://page.example"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->body, kRefused);
    EXPECT_EQ(settings->apiUrl(), QStringLiteral("https://billing.example"));

    // A callback set on a running manager is used from the next request on.
    manager->setConsentCallback([this](const ConsentQuestion& question) { return person.ask(question); });
    person.answerAtOnce = false;
    reply = request(port, "POST", "/configure", body, {"Origin: https://page.example"});
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(settings->apiToken(), QStringLiteral("tok"));

    person.answerAtOnce = true;
    reply = request(port, "POST", "/configure", body, {"Origin: https://page.example"});
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(settings->apiUrl(), QStringLiteral("https://evil.example"));
    // Only two questions were asked: the first request came before any callback was set.
    ASSERT_EQ(person.asked.size(), 2u);
    EXPECT_EQ(person.asked[0],
              std::make_pair(QStringLiteral("https://page.example"), QStringLiteral("https://evil.example")));
}

// While one consent question is open, every other change that needs consent is refused at once
// with no question, whatever its URL. A change to the same backend still goes through, and once
// the open question is answered the next change is asked again.
TEST_F(ServiceManagerTest, OneConsentQuestionAtATimeOthersAreRefusedAtOnce)
{
    startWithPerson();
    // The raw client keeps the first request's connection open, so its question stays pending
    // while the other requests are made.
    RawHttpClient first(port);
    first.send(configureRequest("https://one.example"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return person.open != nullptr; }, 3000));

    // Neither a second page nor the same one again gets a question of its own.
    for (const QByteArray url : {"https://two.example", "https://one.example"}) {
        const auto refused = request(port, "POST", "/configure", R"({"api_url":")" + url + R"(","api_token":"t"})");
        ASSERT_TRUE(refused) << url.constData();
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(refused->body, kRefused);
    }
    EXPECT_EQ(person.asked.size(), 1u);
    // A change that needs no question is not held up by the open one.
    const auto unasked =
        request(port, "POST", "/configure", R"({"api_url":"https://billing.example/","api_token":"t3"})");
    ASSERT_TRUE(unasked);
    EXPECT_EQ(unasked->status, 200);

    person.answer(true);
    // The first request's reply arrives only after the person has answered.
    const auto answered = first.readResponse();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    EXPECT_EQ(settings->apiUrl(), QStringLiteral("https://one.example"));
    // Answering closes the question, so the manager holds none open afterwards.
    EXPECT_EQ(manager->consent().openQuestion(), nullptr);

    // Once answered, the next change is asked again.
    person.answerAtOnce = false;
    const auto again = request(port, "POST", "/configure", R"({"api_url":"https://two.example","api_token":"t"})");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403);
    EXPECT_EQ(person.asked.size(), 2u);
}

// Each case ends the question without a usable answer: a 50 ms timeout, the caller closing its
// connection, or a service restart, which counts as the caller leaving. In every case one
// withdrawal with the expected reason is recorded and the settings stay as they were.
TEST_F(ServiceManagerTest, AConsentQuestionNobodyMayActOnIsWithdrawnAndChangesNothing)
{
    struct Case {
        const char* name;
        bool shortTimeout;
        // What ends the caller's wait while the question is open; nothing: the timeout.
        std::function<void(RawHttpClient&)> meanwhile;
        ConsentQuestion::Withdrawal expected;
    };
    const Case cases[] = {
        {"no_answer_in_time", true, {}, ConsentQuestion::Withdrawal::timedOut},
        {"caller_left", false, [](RawHttpClient& client) { client.disconnect(); },
         ConsentQuestion::Withdrawal::callerLeft},
        {"service_restarted", false, [this](RawHttpClient&) { run(manager->restartService()); },
         ConsentQuestion::Withdrawal::callerLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before startWithPerson, because makeManager copies the timeout into the manager.
        consentTimeout = c.shortTimeout ? std::chrono::milliseconds(50) : BackendConsent::kDefaultTimeout;
        person.forget();
        // Each case starts a fresh manager on a new free port.
        port = freePort();
        run(settings->setPort(port));
        startWithPerson();
        RawHttpClient client(port);
        client.send(configureRequest("https://evil.example"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !person.asked.empty(); }, 3000));
        if (c.meanwhile) {
            ASSERT_NE(person.open, nullptr);
            c.meanwhile(client);
        } else {
            // In the timeout case the caller waits for its reply, for up to ten seconds, and must
            // get the refusal.
            const auto reply = client.readResponse(false, 10000);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 403);
            EXPECT_EQ(reply->body, kRefused);
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return person.withdrawals.size() == 1; }, 10000));
        EXPECT_EQ(person.withdrawals.front(), c.expected);
        // The person's default answer to a withdrawn question is Allow, yet the backend stays
        // unchanged.
        EXPECT_EQ(settings->apiUrl(), QStringLiteral("https://billing.example"));
        EXPECT_EQ(settings->apiToken(), QStringLiteral("tok"));
        EXPECT_EQ(manager->consent().openQuestion(), nullptr);
        // The manager is destroyed before the loop ends, so the next case builds its own and the
        // client goes away after it.
        manager.reset();
    }
}

// A job still printing when its manager is destroyed must finish on its own, and the server stops
// listening with the manager.
TEST_F(ServiceManagerTest, AJobOutlivingItsManagerEndsWithoutReachingIt)
{
    setPrinter();
    // A 200 ms print keeps the job in the printing state long enough for the wait below to catch
    // it.
    printTime = std::chrono::milliseconds(200);
    makeManager();
    run(manager->initialize());
    ASSERT_EQ(request(port, "POST", "/print", R"({"type":"invoice","id":1})")->status, 202);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return manager->lastJob() && manager->lastJob()->status == PrintJobStatus::printing; }, 3000));
    const PrintJobPtr job = manager->lastJob();
    manager.reset();
    // The job finishes with nobody to report to (the sanitizer build catches a report into
    // the freed manager).
    ASSERT_TRUE(QTest::qWaitFor([&] { return job->status == PrintJobStatus::done; }, 3000));
    EXPECT_FALSE(listening(port));
}

// One table row: each interface's addresses as text in walk order, and the address localIp should
// give.
struct LanCase {
    const char* name;
    std::vector<std::vector<const char*>> interfaces;
    const char* expected; // nullptr: none
};

class LanAddress : public ServiceManagerTest, public ::testing::WithParamInterface<LanCase> {};

TEST_P(LanAddress, PrefersPrivateRangesInWalkOrder)
{
    // The text addresses become QHostAddress lists in the fixture's interfaces member, which the
    // manager's listInterfaces dependency returns.
    for (const auto& iface : GetParam().interfaces) {
        QList<QHostAddress> addresses;
        for (const char* a : iface) {
            addresses.append(QHostAddress(QString::fromLatin1(a)));
        }
        interfaces.append(addresses);
    }
    makeManager();
    run(manager->initialize());
    const char* expected = GetParam().expected;
    EXPECT_EQ(manager->localIp(), expected ? std::optional(QString::fromLatin1(expected)) : std::nullopt);
}

// Going by these rows, a 10.x or 192.168.x address wins over an earlier address of another kind,
// and the first such address in walk order wins. Loopback is skipped, the first other address is
// kept when no such address exists, and no interfaces gives no address.
INSTANTIATE_TEST_SUITE_P(
    Table, LanAddress,
    ::testing::Values(LanCase{"private_after_other", {{"172.16.0.5"}, {"192.168.1.20"}}, "192.168.1.20"},
                      LanCase{"only_other", {{"172.16.0.5"}}, "172.16.0.5"}, LanCase{"none", {}, nullptr},
                      LanCase{"ten_first_wins", {{"10.0.0.2", "192.168.0.9"}}, "10.0.0.2"},
                      LanCase{"loopback_skipped", {{"127.0.0.1"}, {"203.0.113.4", "192.168.5.5"}}, "192.168.5.5"},
                      LanCase{"first_other_kept", {{"203.0.113.4"}, {"198.51.100.7"}}, "203.0.113.4"}),
    [](const auto& info) { return std::string(info.param.name); });

// sameOrigin ignores the path and the case of the scheme and host, and treats an explicit default
// port as equal to none. A different scheme, port or host is another origin, and text that is not
// a URL matches nothing.
TEST(SameOrigin, ComparesSchemeHostAndPort)
{
    EXPECT_TRUE(sameOrigin(QStringLiteral("https://a.example/x"), QStringLiteral("HTTPS://A.example:443")));
    EXPECT_TRUE(sameOrigin(QStringLiteral("http://a.example:80/"), QStringLiteral("http://a.example/api")));
    EXPECT_FALSE(sameOrigin(QStringLiteral("http://a.example"), QStringLiteral("https://a.example")));
    EXPECT_FALSE(sameOrigin(QStringLiteral("https://a.example:8443"), QStringLiteral("https://a.example")));
    EXPECT_FALSE(sameOrigin(QStringLiteral("https://a.example.evil"), QStringLiteral("https://a.example")));
    EXPECT_FALSE(sameOrigin(QStringLiteral("not a url"), QStringLiteral("")));
}

} // namespace
} // namespace korvel

#include "service_manager_test.moc"
