// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/failure_view.h"
#include "app/screens/home_screen.h"
#include "app/screens/job_history_card.h"
#include "app/screens/job_row.h"
#include "app/screens/message_bar.h"
#include "app/screens/print_count_card.h"
#include "app/screens/printer_card.h"
#include "app/screens/server_settings_screen.h"
#include "app/screens/server_status_card.h"
#include "app/screens/setup_required_view.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "app/screens/update_banner.h"
#include "app/screens/url_row.h"
#include "tests/support/raw_http_client.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace korvel::test {
namespace {

// Returns the text of the QLabel under root that has this object name, or "<absent>" when no such
// label exists or it would not be shown with root. That lets a test tell a label that is hidden
// from one that is shown empty.
QString labelText(QWidget* root, const char* name)
{
    // Widgets added to a shown layout appear on the next turn of the event loop.
    QCoreApplication::processEvents();
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    // isVisibleTo(root) is checked rather than isVisible, so the answer depends only on the label
    // and its parents up to root. A label that exists but is hidden, such as failureDetails before
    // its details button is clicked, reads "<absent>".
    return label != nullptr && label->isVisibleTo(root) ? label->text() : QStringLiteral("<absent>");
}

// Shortcuts into the home screen of the app built by the fixture. The two URL rows are looked up
// by object name inside the status card, so they keep their names even while hidden.
class HomeScreenTest : public ScreenTest {
protected:
    HomeScreen& home() { return app->home(); }
    ServerStatusCard* status() { return home().statusCard(); }
    UrlRow* endpoint() { return status()->findChild<UrlRow*>(QStringLiteral("endpointRow")); }
    UrlRow* health() { return status()->findChild<UrlRow*>(QStringLiteral("healthRow")); }
};

TEST_F(HomeScreenTest, NotLoggedInShowsOnlyTheSetupViewWhileTheTopBarStillWorks)
{
    makeApp({});
    showAndWaitReady();
    EXPECT_TRUE(home().showsSetupView());
    EXPECT_EQ(labelText(home().setupView(), "setupTitle"), QStringLiteral("Login Required"));
    EXPECT_EQ(labelText(home().setupView(), "setupText"),
              QStringLiteral("Login to your billing account to activate the print service."));
    // A button shows "&&" as one "&".
    EXPECT_EQ(home().setupView()->button()->text(), QStringLiteral("Go to Settings && Login"));
    EXPECT_EQ(home().topBar()->title(), QStringLiteral("Korvel Print"));
    EXPECT_EQ(home().minimizeButton()->toolTip(), QStringLiteral("Minimize to tray"));
    EXPECT_EQ(home().settingsButton()->toolTip(), QStringLiteral("Server Settings"));
    EXPECT_FALSE(app->manager().isRunning());
    screenshot(app.get(), QStringLiteral("home_not_logged_in"));

    home().settingsButton()->click();
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/server-settings"));
    // Popping back to "/" between the two clicks means the setup-view button is tried from the
    // home route too, not on top of an open settings screen.
    app->navigator().pop();
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/"));
    home().setupView()->button()->click();
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/server-settings"));
    app->navigator().pop();

    // window is the fixture's record of the main window. Minimizing must hide it exactly once, not
    // close it.
    home().minimizeButton()->click();
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.hides, 1);
}

TEST_F(HomeScreenTest, RunningWithALanAddressShowsBothUrlsAndCopiesThem)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    showAndWaitReady();
    ASSERT_TRUE(app->manager().isRunning());
    EXPECT_FALSE(home().showsSetupView());
    EXPECT_EQ(labelText(status(), "statusText"), QStringLiteral("Service Running"));
    EXPECT_EQ(status()->startButton()->text(), QStringLiteral("Restart"));
    EXPECT_FALSE(status()->errorView()->isVisibleTo(status()));
    const QString base = QStringLiteral("http://192.168.1.20:%1").arg(port);
    ASSERT_TRUE(endpoint()->isVisibleTo(status()));
    EXPECT_EQ(endpoint()->labelText(), QStringLiteral("Endpoint: "));
    EXPECT_EQ(endpoint()->url(), base + QStringLiteral("/print"));
    EXPECT_EQ(health()->labelText(), QStringLiteral("Health: "));
    EXPECT_EQ(health()->url(), base + QStringLiteral("/health"));
    EXPECT_EQ(endpoint()->copyButton()->toolTip(), QStringLiteral("Copy"));
    EXPECT_EQ(labelText(home().printCountCard(), "printCountTitle"), QStringLiteral("Total Prints This Session"));
    EXPECT_EQ(labelText(home().printCountCard(), "printCount"), QStringLiteral("0"));
    EXPECT_EQ(labelText(home().historyCard(), "noJobs"), QStringLiteral("No print jobs yet."));
    screenshot(app.get(), QStringLiteral("home_running"));

    health()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), base + QStringLiteral("/health"));
    EXPECT_TRUE(app->messages().isVisible());
    EXPECT_EQ(app->messages().text(), QStringLiteral("Copied to clipboard"));
    // The copy message stays for 1000 ms; the waitUntil below checks that it then hides on its
    // own.
    EXPECT_EQ(app->messages().duration(), std::chrono::milliseconds(1000));
    screenshot(app.get(), QStringLiteral("home_copied"));
    EXPECT_TRUE(waitUntil([&] { return !app->messages().isVisible(); }));
}

TEST_F(HomeScreenTest, RunningWithoutALanAddressHasNoUrlRows)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    // With no network interfaces there is no LAN address to build a URL from. The service still
    // runs, but both URL rows must stay hidden.
    setup.interfaces = {};
    makeApp(setup);
    showAndWaitReady();
    ASSERT_TRUE(app->manager().isRunning());
    EXPECT_EQ(labelText(status(), "statusText"), QStringLiteral("Service Running"));
    EXPECT_FALSE(endpoint()->isVisibleTo(status()));
    EXPECT_FALSE(health()->isVisibleTo(status()));
    screenshot(app.get(), QStringLiteral("home_running_no_lan"));
}

TEST_F(HomeScreenTest, AFailedStartShowsTheErrorAndStartTriesAgain)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    setup.port = freePort();
    // The holder listens on the chosen port before the app starts, so the service's own start
    // fails on a port already in use.
    auto holder = std::make_unique<QTcpServer>();
    ASSERT_TRUE(holder->listen(QHostAddress::AnyIPv4, setup.port));
    makeApp(setup);
    showAndWaitReady();
    ASSERT_FALSE(app->manager().isRunning());
    EXPECT_EQ(labelText(status(), "statusText"), QStringLiteral("Service Stopped"));
    EXPECT_EQ(status()->startButton()->text(), QStringLiteral("Start"));
    // What to do first, the system's own words one click away.
    EXPECT_EQ(labelText(status(), "failureLine"),
              QStringLiteral("Port %1 is used by another program — close it, or choose another port in Server "
                             "Settings, then Start")
                  .arg(setup.port));
    // Until the details button is clicked only the short failureLine is shown. After the click,
    // failureDetails shows the manager's errorMessage word for word.
    EXPECT_EQ(labelText(status(), "failureDetails"), QStringLiteral("<absent>"));
    status()->errorView()->detailsButton()->click();
    EXPECT_EQ(labelText(status(), "failureDetails"), *app->manager().errorMessage());
    EXPECT_FALSE(endpoint()->isVisibleTo(status()));
    screenshot(app.get(), QStringLiteral("home_start_failed"));

    // Releasing the holder frees the port. The click on Start must then succeed, and the button
    // reads Restart again.
    holder.reset();
    QSignalSpy changed(&app->manager(), &ServiceManager::changed);
    status()->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return app->manager().isRunning(); }));
    EXPECT_EQ(status()->startButton()->text(), QStringLiteral("Restart"));
    EXPECT_TRUE(endpoint()->isVisibleTo(status()));
}

TEST_F(HomeScreenTest, PrinterCardFollowsTheStoredPrinterAndOpensPrinterSettings)
{
    makeApp({});
    showAndWaitReady();
    PrinterCard* card = home().printerCard();
    EXPECT_EQ(card->titleText(), QStringLiteral("No printer configured"));
    EXPECT_EQ(card->subtitleText(), QStringLiteral("Tap to configure"));

    // Each case stores another printer and checks that the already shown card follows it in place.
    // For example, a bluetooth printer on mm58 paper gives the subtitle "58mm paper · bluetooth".
    struct Case {
        PrinterType type;
        PaperWidth width;
        const char* subtitle;
    };
    for (const Case& c : {Case{PrinterType::windowsPrinter, PaperWidth::mm80, "80mm paper · windowsPrinter"},
                          Case{PrinterType::bluetooth, PaperWidth::mm58, "58mm paper · bluetooth"}}) {
        // The card is read as soon as run returns, so it must already show the stored printer by
        // then.
        run(app->settings().setPrinter(
            PrinterConfig{QStringLiteral("Counter Printer"), QStringLiteral("Counter Printer"), c.type, c.width}));
        EXPECT_EQ(card->titleText(), QStringLiteral("Counter Printer"));
        EXPECT_EQ(card->subtitleText(), QString::fromUtf8(c.subtitle));
    }
    // The card is clicked as a whole widget, since it has no button of its own; the click must
    // open the printer settings route.
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
}

TEST_F(HomeScreenTest, PrinterCardShowsWhatStopsThePrinterWhenShownAndAfterEachJob)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    setup.printer = PrinterConfig{QStringLiteral("Counter Printer"), QStringLiteral("counter"),
                                  PrinterType::windowsPrinter, PaperWidth::mm80};
    // problems is keyed by the printer's address ("counter"), not its name, so the card only finds
    // the problem if it asks by address. problemChecks records each address asked.
    problems[QStringLiteral("counter")] = QStringLiteral("Printer is out of paper");
    makeApp(setup);
    showAndWaitReady();
    PrinterCard* card = home().printerCard();
    // The problem is read after the screen is shown, not during makeApp, so the test waits for the
    // text to arrive.
    ASSERT_TRUE(waitUntil([&] { return card->problemText() == QStringLiteral("Printer is out of paper"); }));
    EXPECT_EQ(problemChecks.value(0), QStringLiteral("counter")) << "asked by address, as prints are";
    screenshot(app.get(), QStringLiteral("home_printer_out_of_paper"));

    // Paper loaded; the next finished job reads the state again.
    problems.clear();
    // Counting the reads made so far lets the wait below see a new read that follows the job,
    // apart from the one made at start.
    const qsizetype checksBefore = problemChecks.size();
    RawHttpClient client(port);
    const QByteArray body = "{\"type\":\"order\",\"id\":7}";
    client.send("POST /print HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(client.readResponse().has_value());
    // All four must hold at once: a finished job (here failed), one more problem read after it,
    // and an empty problem text on the card.
    ASSERT_TRUE(waitUntil([&] {
        const PrintJobPtr& job = app->manager().lastJob();
        return job != nullptr && job->status == PrintJobStatus::failed && problemChecks.size() > checksBefore &&
               card->problemText().isEmpty();
    }));
    // The problem label must be hidden, not just cleared, once the printer reports nothing.
    EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("printerProblem"))->isVisibleTo(card));
}

TEST_F(HomeScreenTest, APrintWithoutPrinterShowsTheFailedJobCard)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    showAndWaitReady();
    ASSERT_TRUE(app->manager().isRunning());
    RawHttpClient client(port);
    const QByteArray body = "{\"type\":\"order\",\"id\":1024}";
    // Content-Length is taken from the body itself. For this body, {"type":"order","id":1024},
    // that is 26.
    client.send("POST /print HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
    const auto reply = client.readResponse();
    ASSERT_TRUE(reply.has_value());
    // 202 means the request was accepted before printing. The job ends later, hence the wait on
    // lastJob.
    EXPECT_EQ(reply->status, 202);
    ASSERT_TRUE(waitUntil([&] { return app->manager().lastJob() != nullptr; }));
    ASSERT_EQ(home().historyCard()->rows().size(), 1);
    JobRow* row = home().historyCard()->rows().first();
    // The record line joins the upper-cased type and the id after "#", so "order" with 1024 gives
    // "ORDER #1024".
    EXPECT_EQ(labelText(row, "jobRecord"), QStringLiteral("ORDER #1024"));
    EXPECT_EQ(labelText(row, "failureLine"),
              QStringLiteral("No receipt printer is chosen — choose one in Printer Settings, then Reprint"));
    row->failureView()->detailsButton()->click();
    EXPECT_EQ(labelText(row, "failureDetails"), QStringLiteral("No printer configured. Go to Printer Settings."));
    EXPECT_EQ(labelText(row, "statusBadge"), QStringLiteral("Failed"));
    // A failed job is not counted, so the session count stays at 0.
    EXPECT_EQ(labelText(home().printCountCard(), "printCount"), QStringLiteral("0"));
    screenshot(app.get(), QStringLiteral("home_failed_job"));
}

TEST_F(HomeScreenTest, TheHistoryIsThereAfterARestartAndReprintAsksForTheSameRecord)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    showAndWaitReady();
    const auto reply = test::request(port, "POST", "/print", R"({"type":"order","id":1024})");
    ASSERT_TRUE(reply && reply->status == 202);
    ASSERT_TRUE(waitUntil([&] { return home().historyCard()->rows().size() == 1; }));
    // The service is shut down and the app destroyed. The second makeApp then builds a new app on
    // the same fixture, so the one history row must come from what the first app kept.
    run(app->manager().shutDown());
    app.reset();

    makeApp(setup);
    showAndWaitReady();
    ASSERT_EQ(home().historyCard()->rows().size(), 1);
    JobRow* kept = home().historyCard()->rows().first();
    EXPECT_EQ(labelText(kept, "jobRecord"), QStringLiteral("ORDER #1024"));
    EXPECT_EQ(labelText(kept, "statusBadge"), QStringLiteral("Failed"));
    ASSERT_TRUE(kept->reprintButton()->isVisibleTo(kept));
    kept->reprintButton()->click();
    // Reprint adds a new row rather than changing the kept one. The newest row comes first, with a
    // new job id but the same type and record number.
    ASSERT_TRUE(waitUntil([&] { return home().historyCard()->rows().size() == 2; }));
    const PrintJobPtr again = home().historyCard()->rows().first()->job();
    EXPECT_NE(again->id, kept->job()->id);
    EXPECT_EQ(again->type, QStringLiteral("order"));
    EXPECT_EQ(again->receiptNumber(), QStringLiteral("#1024"));
}

TEST_F(HomeScreenTest, OpenSettingsRequestsShowTheWindowAndOneBroughtForwardPrinterSettings)
{
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    showAndWaitReady();
    QWidget* first = nullptr;
    // Each pass hides the window first, then sends the request. The window must be shown again,
    // focused at least once per request, and printer settings must be the one route on the stack.
    for (int request = 0; request < 3; ++request) {
        SCOPED_TRACE(request);
        window.visible = false;
        RawHttpClient client(port);
        client.send("GET /open-settings HTTP/1.1\r\nHost: x\r\n\r\n");
        const auto reply = client.readResponse();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200);
        EXPECT_TRUE(window.visible);
        EXPECT_GE(window.focuses, request + 1);
        EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
        EXPECT_EQ(app->navigator().depth(), 1);
        // The widget from the first request is remembered. Later requests must bring that same
        // screen forward instead of pushing a new one.
        if (first == nullptr) {
            first = app->navigator().top();
        }
        EXPECT_EQ(app->navigator().top(), first);
    }
    // Opened from the server settings, it comes on top of them; a second request finds it there.
    app->navigator().pop();
    home().settingsButton()->click();
    for (int request = 0; request < 2; ++request) {
        RawHttpClient client(port);
        client.send("GET /open-settings HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(client.readResponse().has_value());
    }
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/printer-settings"));
    EXPECT_EQ(app->navigator().depth(), 2);
}

// name becomes both the test name suffix and part of the screenshot name; mandatory sets
// isMandatory on the offered update.
struct BannerCase {
    const char* name;
    bool mandatory;
};

// Runs the banner test once for an optional update and once for a mandatory one.
class UpdateBannerTest : public HomeScreenTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(UpdateBannerTest, AnUpdateFoundAtStartShowsTheBannerAndTheDialog)
{
    OfferedUpdate offered;
    offered.version = QStringLiteral("1.2.0");
    offered.downloadUrl = QStringLiteral("http://x/a.zip");
    offered.isMandatory = GetParam().mandatory;
    offered.hasUpdate = true;
    updateAnswer = offered;
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    QSignalSpy checked(&home(), &HomeScreen::updateCheckEnded);
    showAndWaitReady();
    ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
    // updates->dialogs counts the dialogs the fake update offer was asked to show; one must follow
    // the check made at start.
    ASSERT_TRUE(waitUntil([&] { return updates->dialogs == 1; }));
    UpdateBanner* banner = home().updateBanner();
    ASSERT_TRUE(banner->isVisibleTo(&home()));
    EXPECT_EQ(banner->text(), QStringLiteral("Korvel Print v1.2.0 is available"));
    // Only an optional update may be put off, so the Later button shows exactly when the update is
    // not mandatory.
    EXPECT_EQ(banner->laterButton()->isVisibleTo(banner), !GetParam().mandatory);
    EXPECT_EQ(banner->updateButton()->text(), QStringLiteral("Update"));
    screenshot(app.get(), QStringLiteral("home_update_") + QString::fromLatin1(GetParam().name));

    banner->updateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return updates->installs == 1; }));
    EXPECT_EQ(updates->installed.version, QStringLiteral("1.2.0"));
    // Later is clicked only in the optional case. It must hide the banner and drop the held
    // update, so nothing is offered again.
    if (!GetParam().mandatory) {
        banner->laterButton()->click();
        EXPECT_FALSE(banner->isVisibleTo(&home()));
        EXPECT_FALSE(home().heldUpdate().has_value());
    }
}

// The lambda names each instance by its case, giving "optional" and "mandatory" as the suffixes.
INSTANTIATE_TEST_SUITE_P(Kinds, UpdateBannerTest,
                         ::testing::Values(BannerCase{"optional", false}, BannerCase{"mandatory", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed installation says why in red, and the banner no longer offers what failed.
TEST_F(HomeScreenTest, AFailedInstallationSaysWhyAndIsNoLongerOffered)
{
    OfferedUpdate offered;
    offered.version = QStringLiteral("1.2.0");
    offered.downloadUrl = QStringLiteral("https://x/a.zip");
    offered.hasUpdate = true;
    updateAnswer = offered;
    // With failure set, the fake install fails with this text. The home screen must show it on a
    // red message bar and stop offering that update.
    updates->failure = QStringLiteral("Update failed: checksum mismatch");
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    QSignalSpy checked(&home(), &HomeScreen::updateCheckEnded);
    showAndWaitReady();
    ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
    ASSERT_TRUE(waitUntil([&] { return updates->dialogs == 1; }));
    home().updateBanner()->updateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return app->messages().isVisible(); }));
    EXPECT_EQ(updates->installs, 1);
    EXPECT_EQ(app->messages().text(), QStringLiteral("Update failed: checksum mismatch"));
    EXPECT_EQ(app->messages().background(), theme::red);
    EXPECT_FALSE(home().updateBanner()->isVisibleTo(&home()));
    EXPECT_FALSE(home().heldUpdate().has_value());
}

// A build whose updates come from its package manager asks no backend and says so where the
// banner goes.
TEST_F(HomeScreenTest, ABuildUpdatedByItsPackageSaysSoInsteadOfOffering)
{
    // With a notice set, the fake asks no backend: checks stays 0. The banner shows the notice
    // with neither the Update nor the Later button.
    updates->notice = QStringLiteral("Updates come through the system's package manager");
    Setup setup;
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    QSignalSpy checked(&home(), &HomeScreen::updateCheckEnded);
    showAndWaitReady();
    ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
    EXPECT_EQ(updates->checks, 0);
    UpdateBanner* banner = home().updateBanner();
    ASSERT_TRUE(banner->isVisibleTo(&home()));
    EXPECT_EQ(banner->text(), updates->notice);
    EXPECT_FALSE(banner->updateButton()->isVisibleTo(banner));
    EXPECT_FALSE(banner->laterButton()->isVisibleTo(banner));
    screenshot(app.get(), QStringLiteral("home_update_from_package"));
}

TEST_F(HomeScreenTest, NoUpdateOrNoBackendMeansNoBanner)
{
    // Two passes: one with a backend address and one with no address. Only the pass with an
    // address may make one check; neither may show a dialog or banner, as the answer leaves
    // hasUpdate unset.
    for (const QString& apiUrl : {QStringLiteral("http://127.0.0.1:9"), QString()}) {
        // A fresh record for each pass starts every count at zero for the new app.
        updates = std::make_shared<FakeUpdateOffer::Record>();
        OfferedUpdate same;
        same.version = QStringLiteral("1.0.0");
        updateAnswer = same;
        Setup setup;
        setup.apiUrl = apiUrl;
        makeApp(setup);
        QSignalSpy checked(&home(), &HomeScreen::updateCheckEnded);
        showAndWaitReady();
        ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
        EXPECT_EQ(updates->checks, apiUrl.isEmpty() ? 0 : 1);
        EXPECT_EQ(updates->dialogs, 0);
        EXPECT_FALSE(home().updateBanner()->isVisibleTo(&home()));
        // The app is destroyed before the next pass, so makeApp builds a new one with the next
        // address.
        app.reset();
    }
}

} // namespace
} // namespace korvel::test
