// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/consent_dialog.h"
#include "app/screens/desktop_shell.h"
#include "app/screens/home_screen.h"
#include "app/screens/instance_lock.h"
#include "app/screens/job_history_card.h"
#include "app/screens/job_row.h"
#include "app/screens/main_window.h"
#include "app/screens/single_instance.h"
#include "tests/support/log_capture.h"
#include "tests/support/raw_http_client.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>

namespace korvel::test {
namespace {

class DesktopShellTest : public ::testing::Test {
protected:
    void makeShell(bool trayAvailable, const QString& token = {},
                   std::chrono::milliseconds consentTimeout = BackendConsent::kDefaultTimeout)
    {
        const QString path = dir.filePath(QStringLiteral("korvel-print.ini"));
        auto settings = std::make_unique<SettingsService>(
            [path] { return std::make_unique<IniPreferencesStore>(path); }, std::make_unique<MemoryTokenVault>());
        run(settings->load());
        // A port that is free now; the local HTTP server listens on it and RawHttpClient connects
        // to it.
        port = freePort();
        run(settings->setPort(port));
        // Tests later compare apiUrl with this URL to show that a refused or withdrawn change left
        // it alone.
        run(settings->setApiSettings(QStringLiteral("http://127.0.0.1:9"), token));
        run(settings->setAllowedOrigins({QStringLiteral("https://shop.example")}));
        VelmoraApp::Dependencies deps;
        deps.service.listInterfaces = [] { return QList<QList<QHostAddress>>{}; };
        deps.service.makeApiClient = [](QString, QString) -> std::unique_ptr<InvoiceSource> { return nullptr; };
        deps.service.consentTimeout = consentTimeout;
        deps.printers.getDevices = []() -> QCoro::Task<QList<PrinterDevice>> { co_return QList<PrinterDevice>{}; };
        DesktopShell::Options options;
        options.trayAvailable = trayAvailable;
        options.trayIconPath = QStringLiteral(KORVEL_TRAY_ICON);
        options.exit = [this](int code) { exitCodes.append(code); };
        options.notify = [this](const QString& title, const QString& text) { notifications.append({title, text}); };
        // Reads printerProblem when the check runs, not when the shell is built, so a test can
        // change it afterwards.
        deps.printers.printerProblem = [this](QString) -> QCoro::Task<QString> { co_return printerProblem; };
        if (printer) {
            run(settings->setPrinter(*printer));
        }
        // Settings and dependencies move into the shell. After this the fixture reaches them only
        // through shell->app().
        shell = std::make_unique<DesktopShell>(std::move(settings), std::move(deps), options);
    }

    // Sends a close event straight to the window, as the window manager would; the shell then
    // decides whether to hide or minimise.
    void close() const
    {
        QCloseEvent event;
        QCoreApplication::sendEvent(shell->window(), &event);
    }

    // Looks items up by their data key, not their label, and returns nullptr when no item has that
    // key.
    QAction* action(const QString& key) const
    {
        for (QAction* a : shell->trayMenu()->actions()) {
            if (a->data().toString() == key) {
                return a;
            }
        }
        return nullptr;
    }

    // A /configure to another backend, sent and left waiting for its reply.
    std::unique_ptr<RawHttpClient> askToMove(const QByteArray& url) const
    {
        auto client = std::make_unique<RawHttpClient>(port);
        // The URL is spliced in as given, with its trailing slash; a stored URL comes back without
        // it.
        const QByteArray body = R"({"api_url":")" + url + R"(","api_token":"t2"})";
        // The Origin is the single allowed origin from makeShell. The reply is not read here, so
        // the request stays pending while the dialog is open.
        client->send("POST /configure HTTP/1.1\r\nHost: x\r\nOrigin: https://shop.example\r\n"
                     "Content-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        return client;
    }

    // Looks only at the dialog that ConsentDialog::current() points to, and requires it to be
    // visible.
    static bool dialogShown() { return ConsentDialog::current() != nullptr && ConsentDialog::current()->isVisible(); }

    // Consent dialogs that exist, shown or not.
    static int consentDialogs()
    {
        int count = 0;
        // Counts by type over all top-level widgets, so a dialog that is hidden but not yet
        // deleted still counts. Waiting for 0 therefore shows that the dialog is gone.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += qobject_cast<ConsentDialog*>(widget) != nullptr ? 1 : 0;
        }
        return count;
    }

    // Declared before shell, so it is destroyed after it (members go in reverse order) and the INI
    // directory outlives the shell.
    QTemporaryDir dir;
    quint16 port = 0;
    QList<int> exitCodes;
    QList<std::pair<QString, QString>> notifications;
    QString printerProblem;
    // When set before makeShell, this printer is saved into the settings before the shell is
    // built.
    std::optional<PrinterConfig> printer;
    std::unique_ptr<DesktopShell> shell;
};

// The window starts hidden at 1280×720. showWhenReady drops a maximised state. The centre is
// checked only when the screen is large enough to hold the window.
TEST_F(DesktopShellTest, WindowStartsHiddenAtItsSizeAndIsShownWhenReady)
{
    makeShell(true);
    EXPECT_FALSE(shell->window()->isVisible());
    EXPECT_EQ(shell->window()->size(), QSize(1280, 720));
    shell->window()->setWindowState(Qt::WindowMaximized);
    shell->showWhenReady();
    EXPECT_TRUE(shell->window()->isVisible());
    EXPECT_FALSE(shell->window()->isMaximized());
    EXPECT_EQ(shell->window()->windowTitle(), QStringLiteral("Korvel Print"));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    if (area.width() >= 1280 && area.height() >= 720) {
        EXPECT_EQ(shell->window()->geometry().center(), area.center());
    }
    // ready may already have fired, so the count is checked before waiting up to 10 s.
    QSignalSpy ready(&shell->app().home(), &HomeScreen::ready);
    EXPECT_TRUE(ready.count() > 0 || ready.wait(10000));
    screenshot(shell->window(), QStringLiteral("window"));
}

TEST_F(DesktopShellTest, TrayHasItsIconTooltipAndThreeItemMenu)
{
    makeShell(true);
    ASSERT_NE(shell->tray(), nullptr);
    EXPECT_FALSE(shell->tray()->icon().isNull());
    EXPECT_EQ(shell->tray()->toolTip(), QStringLiteral("Korvel Print — starting"));
    EXPECT_EQ(shell->tray()->contextMenu(), shell->trayMenu());
    const QList<QAction*> items = shell->trayMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Show / Hide Window"));
    EXPECT_EQ(items.at(0)->data().toString(), QStringLiteral("show_hide"));
    EXPECT_TRUE(items.at(0)->isEnabled());
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(items.at(2)->text(), QStringLiteral("Exit"));
    EXPECT_EQ(items.at(2)->data().toString(), QStringLiteral("exit"));
}

// States follow one another in order: stopped while not logged in, running once a login is saved
// and the manager reloads settings, then printerProblem when the check reports one. Each state
// draws a different icon.
TEST_F(DesktopShellTest, TheTraySaysRunningStoppedOrPrinterProblem)
{
    printer = PrinterConfig{QStringLiteral("Bar_Printer"), QStringLiteral("bar"), PrinterType::windowsPrinter,
                            PaperWidth::mm80};
    makeShell(true);
    shell->startHidden();
    QSignalSpy ready(&shell->app().home(), &HomeScreen::ready);
    ASSERT_TRUE(ready.count() > 0 || ready.wait(10000));
    EXPECT_EQ(shell->trayState(), DesktopShell::TrayState::stopped);
    EXPECT_EQ(shell->tray()->toolTip(), QStringLiteral("Korvel Print — stopped: Not logged in"));
    const QImage stopped = shell->tray()->icon().pixmap(32, 32).toImage();

    run(shell->app().settings().saveLoginResult(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("tok"), QString(),
                                                QString()));
    run(shell->app().manager().onSettingsChanged());
    EXPECT_EQ(shell->trayState(), DesktopShell::TrayState::running);
    EXPECT_EQ(shell->tray()->toolTip(), QStringLiteral("Korvel Print — running on port %1").arg(port));
    const QImage running = shell->tray()->icon().pixmap(32, 32).toImage();
    EXPECT_NE(running, stopped);

    // Set before showWindow because the printer check that emits printerChecked runs after
    // showing.
    printerProblem = QStringLiteral("Printer is out of paper");
    QSignalSpy checked(&shell->app().home(), &HomeScreen::printerChecked);
    shell->showWindow();
    ASSERT_TRUE(checked.count() > 0 || checked.wait(5000));
    EXPECT_EQ(shell->trayState(), DesktopShell::TrayState::printerProblem);
    EXPECT_EQ(shell->tray()->toolTip(), QStringLiteral("Korvel Print — printer problem: Printer is out of paper"));
    EXPECT_NE(shell->tray()->icon().pixmap(32, 32).toImage(), running);
    // Three 32-pixel icons side by side, at x = 0, 32 and 64: running, stopped, problem.
    QImage pictured(96, 32, QImage::Format_ARGB32);
    pictured.fill(Qt::transparent);
    {
        QPainter painter(&pictured);
        painter.drawImage(0, 0, running);
        painter.drawImage(32, 0, stopped);
        painter.drawImage(64, 0, shell->tray()->icon().pixmap(32, 32).toImage());
    }
    QDir().mkpath(QStringLiteral(KORVEL_SCREENSHOT_DIR));
    pictured.save(QStringLiteral(KORVEL_SCREENSHOT_DIR "/tray_states.png"));
}

// The print request carries no Origin header. The job fails at the fetch, which gives exactly one
// notification and the printerProblem tray state. Clicking the notification shows the window and
// marks the failed job's row.
TEST_F(DesktopShellTest, AFailedPrintWhileHiddenIsNotifiedAndTheClickOpensItsJob)
{
    printer = PrinterConfig{QStringLiteral("Bar_Printer"), QStringLiteral("bar"), PrinterType::windowsPrinter,
                            PaperWidth::mm80};
    makeShell(true, QStringLiteral("tok"));
    shell->startHidden();
    QSignalSpy ready(&shell->app().home(), &HomeScreen::ready);
    ASSERT_TRUE(ready.count() > 0 || ready.wait(10000));
    ASSERT_FALSE(shell->isWindowVisible());

    // No backend client in this test: the job fails at the fetch.
    RawHttpClient client(port);
    const QByteArray body = R"({"type":"invoice","id":1042})";
    client.send("POST /print HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                body);
    // The HTTP reply comes back before the job fails, so the notification is awaited separately.
    ASSERT_TRUE(client.readResponse().has_value());
    ASSERT_TRUE(waitUntil([&] { return !notifications.isEmpty(); }));
    EXPECT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications.first().first, QStringLiteral("Not printed: INVOICE #1042"));
    EXPECT_EQ(notifications.first().second,
              QStringLiteral("The receipt was not printed — Reprint it; if it fails again, the details say why"));
    EXPECT_EQ(shell->trayState(), DesktopShell::TrayState::printerProblem);
    const PrintJobPtr job = shell->app().manager().lastJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(shell->notifiedJobId(), job->id);

    shell->onNotificationClicked();
    EXPECT_TRUE(shell->isWindowVisible());
    JobRow* row = shell->app().home().historyCard()->rowFor(job->id);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->styleSheet().isEmpty()); // marked
    QCoreApplication::processEvents();
    screenshot(shell->window(), QStringLiteral("window_failed_job_opened"));
}

// With a tray, closing hides the window. A single click toggles it, while double and middle clicks
// leave it alone.
TEST_F(DesktopShellTest, CloseHidesAndTheTrayTogglesTheWindow)
{
    makeShell(true);
    shell->showWhenReady();
    close();
    EXPECT_FALSE(shell->window()->isVisible());
    EXPECT_NE(shell->tray(), nullptr);

    shell->onTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(shell->window()->isVisible());
    shell->onTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(shell->window()->isVisible());
    // Releases, double clicks and the middle button do nothing.
    shell->onTrayActivated(QSystemTrayIcon::DoubleClick);
    shell->onTrayActivated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(shell->window()->isVisible());

    action(QStringLiteral("show_hide"))->trigger();
    EXPECT_TRUE(shell->window()->isVisible());
    action(QStringLiteral("show_hide"))->trigger();
    EXPECT_FALSE(shell->window()->isVisible());

    // An item that is not in the current menu is ignored.
    QAction stranger(QStringLiteral("Exit"));
    stranger.setData(QStringLiteral("exit"));
    shell->onTrayMenuItemClick(&stranger);
    EXPECT_TRUE(exitCodes.isEmpty());

    // "Minimize to tray" hides as well.
    shell->showWindow();
    shell->app().home().minimizeButton()->click();
    EXPECT_FALSE(shell->window()->isVisible());
}

// Exit records code 0, removes the tray icon, so tray() turns null, and hides the window.
TEST_F(DesktopShellTest, ExitRemovesTheIconAndEndsWithZero)
{
    makeShell(true);
    shell->showWhenReady();
    action(QStringLiteral("exit"))->trigger();
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(shell->tray(), nullptr);
    EXPECT_FALSE(shell->window()->isVisible());
}

// Without a tray, closing minimises the window, and the minimize button also minimises.
TEST_F(DesktopShellTest, WithoutATrayCloseMinimisesInstead)
{
    makeShell(false);
    shell->showWhenReady();
    EXPECT_EQ(shell->tray(), nullptr);
    close();
    EXPECT_TRUE(shell->window()->isVisible());
    EXPECT_TRUE(shell->window()->isMinimized());
    shell->showWindow();
    EXPECT_FALSE(shell->window()->isMinimized());
    HomeScreen& home = shell->app().home();
    EXPECT_EQ(home.minimizeButton()->toolTip(), QStringLiteral("Minimize"));
    home.minimizeButton()->click();
    EXPECT_TRUE(shell->window()->isMinimized());

    // With no tray to exit from, the window itself offers Exit.
    shell->showWindow();
    ASSERT_NE(home.exitButton(), nullptr);
    EXPECT_EQ(home.exitButton()->toolTip(), QStringLiteral("Exit"));
    screenshot(shell->window(), QStringLiteral("window_without_tray"));
    home.exitButton()->click();
    EXPECT_EQ(exitCodes, QList<int>{0});
}

// With a tray, exiting is left to the tray menu, so the window has no Exit button.
TEST_F(DesktopShellTest, WithATrayExitStaysInTheTrayMenu)
{
    makeShell(true);
    EXPECT_EQ(shell->app().home().exitButton(), nullptr);
    EXPECT_EQ(shell->app().home().minimizeButton()->toolTip(), QStringLiteral("Minimize to tray"));
}

// Four ways out: Allow, Deny, closing the window (which counts as a denial) and withdrawal by the
// question itself. Deny is the default button in every case.
TEST_F(DesktopShellTest, ConsentDialogAnswers)
{
    using Answer = ConsentDialog::Answer;
    struct Case {
        const char* name;
        std::function<void(ConsentDialog*, ConsentQuestion&)> answer;
        Answer expected;
    };
    const Case cases[] = {
        {"allow", [](ConsentDialog* d, ConsentQuestion&) { d->allowButton()->click(); }, Answer::allowed},
        {"deny", [](ConsentDialog* d, ConsentQuestion&) { d->denyButton()->click(); }, Answer::denied},
        {"close", [](ConsentDialog* d, ConsentQuestion&) { d->close(); }, Answer::denied},
        {"withdrawn", [](ConsentDialog*, ConsentQuestion& q) { q.withdraw(ConsentQuestion::Withdrawal::callerLeft); },
         Answer::withdrawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsentQuestion question(QStringLiteral("https://evil.example"),
                                 QStringLiteral("https://billing.evil.example"));
        std::optional<Answer> result;
        // Captures result and question by reference. Both are declared before task, so they
        // outlive it within each loop pass.
        auto asking = [&result, &question]() -> QCoro::Task<void> {
            const Answer answer = co_await ConsentDialog::ask(question);
            result = answer;
        };
        // Calling the coroutine starts the question; the dialog appears later, hence the wait.
        auto task = asking();
        ASSERT_TRUE(waitUntil(dialogShown));
        ConsentDialog* dialog = ConsentDialog::current();
        EXPECT_TRUE(dialog->messageText().contains(QStringLiteral("Requested by: https://evil.example")));
        EXPECT_TRUE(dialog->messageText().contains(QStringLiteral("New backend: https://billing.evil.example")));
        EXPECT_EQ(dialog->allowButton()->text(), QStringLiteral("Allow"));
        EXPECT_EQ(dialog->denyButton()->text(), QStringLiteral("Deny"));
        EXPECT_TRUE(dialog->denyButton()->isDefault());
        if (c.expected == Answer::allowed) {
            screenshot(dialog, QStringLiteral("consent_dialog"));
        }
        c.answer(dialog, question);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.expected);
        // The dialog goes with its answer.
        EXPECT_TRUE(waitUntil([] { return consentDialogs() == 0; }));
    }
    // A question withdrawn before it could be shown shows nothing.
    ConsentQuestion gone(QStringLiteral("https://evil.example"), QStringLiteral("https://billing.evil.example"));
    // Withdrawn before asking, so ask answers withdrawn without creating a dialog.
    gone.withdraw(ConsentQuestion::Withdrawal::callerLeft);
    EXPECT_EQ(run(ConsentDialog::ask(gone)), Answer::withdrawn);
    EXPECT_EQ(consentDialogs(), 0);
}

// The first pass denies and the second allows. A denial gives 403 and keeps the URL; allowing
// gives 200 and stores the URL without its trailing slash. The dialog names the requesting origin.
TEST_F(DesktopShellTest, ConfigureToAnotherBackendNeedsTheUsersConsent)
{
    makeShell(true, QStringLiteral("tok"));
    shell->showWhenReady();
    ASSERT_TRUE(waitUntil([&] { return shell->app().manager().isRunning(); }));
    for (const bool allow : {false, true}) {
        RawHttpClient client(port);
        const QByteArray body = "{\"api_url\":\"https://other.example/\",\"api_token\":\"t2\"}";
        client.send("POST /configure HTTP/1.1\r\nHost: x\r\nOrigin: https://shop.example\r\n"
                    "Content-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
        ASSERT_TRUE(
            waitUntil([] { return ConsentDialog::current() != nullptr && ConsentDialog::current()->isVisible(); }));
        EXPECT_TRUE(ConsentDialog::current()->messageText().contains(QStringLiteral("https://shop.example")));
        if (allow) {
            ConsentDialog::current()->allowButton()->click();
        } else {
            ConsentDialog::current()->denyButton()->click();
        }
        const auto reply = client.readResponse();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, allow ? 200 : 403);
        EXPECT_EQ(shell->app().settings().apiUrl(),
                  allow ? QStringLiteral("https://other.example") : QStringLiteral("http://127.0.0.1:9"));
    }
}

// While one dialog is open, a second request is refused with 403 and no new dialog appears. When
// the first caller disconnects, its dialog goes away and settings keep the old URL and token.
TEST_F(DesktopShellTest, OneConsentDialogAtATimeWithdrawnWhenItsCallerLeaves)
{
    makeShell(true, QStringLiteral("tok"));
    shell->showWhenReady();
    ASSERT_TRUE(waitUntil([&] { return shell->app().manager().isRunning(); }));
    const auto first = askToMove("https://other.example/");
    ASSERT_TRUE(waitUntil(dialogShown));
    ConsentDialog* const shown = ConsentDialog::current();

    // Another page asking meanwhile is refused at once, and no second dialog appears.
    const auto second = askToMove("https://third.example/");
    const auto refused = second->readResponse();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->body, QByteArray(R"({"success":false,"error":"Backend change refused"})"));
    EXPECT_EQ(consentDialogs(), 1);
    EXPECT_EQ(ConsentDialog::current(), shown);
    EXPECT_TRUE(shown->isVisible());

    // The first page goes away: its dialog closes as a refusal and nothing changes.
    first->disconnect();
    EXPECT_TRUE(waitUntil([] { return consentDialogs() == 0; }));
    EXPECT_EQ(shell->app().settings().apiUrl(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(shell->app().settings().apiToken(), QStringLiteral("tok"));

    // The next page is asked again.
    const auto third = askToMove("https://third.example/");
    ASSERT_TRUE(waitUntil(dialogShown));
    ConsentDialog::current()->allowButton()->click();
    const auto allowed = third->readResponse();
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 200);
    EXPECT_EQ(shell->app().settings().apiUrl(), QStringLiteral("https://third.example"));
}

// A 200 ms consent timeout makes the unanswered dialog close on its own.
TEST_F(DesktopShellTest, AConsentDialogNobodyAnswersClosesAsDeny)
{
    makeShell(true, QStringLiteral("tok"), std::chrono::milliseconds(200));
    shell->showWhenReady();
    ASSERT_TRUE(waitUntil([&] { return shell->app().manager().isRunning(); }));
    // Created before the request, so it captures the withdrawal and refusal lines.
    LogCapture log;
    const auto client = askToMove("https://other.example/");
    const auto reply = client->readResponse(false, 10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 403);
    EXPECT_EQ(reply->body, QByteArray(R"({"success":false,"error":"Backend change refused"})"));
    EXPECT_EQ(consentDialogs(), 0);
    EXPECT_EQ(shell->app().settings().apiUrl(), QStringLiteral("http://127.0.0.1:9"));
    // It was shown, and closed for want of an answer rather than refused unasked.
    EXPECT_TRUE(log.joined().contains(QStringLiteral("Backend change to https://other.example withdrawn")))
        << log.joined().toStdString();
    EXPECT_TRUE(log.joined().contains(QStringLiteral("refused: no answer in time"))) << log.joined().toStdString();
}

// askRunningToShow is false while no copy listens. Once the first copy listens, the second copy's
// request succeeds and the first emits showRequested. A random key keeps separate runs apart.
TEST(SingleInstance, ASecondStartAsksTheFirstToShow)
{
    const QString key = QStringLiteral("korvel-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    SingleInstance first(key);
    EXPECT_FALSE(first.askRunningToShow());
    ASSERT_TRUE(first.listen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    SingleInstance second(key);
    EXPECT_TRUE(second.askRunningToShow());
    EXPECT_TRUE(shown.count() > 0 || shown.wait(5000));
}

TEST(SingleInstance, TheLockDecidesWhichCopyRunsAndGoesWithItsHolder)
{
    const QString key = QStringLiteral("korvel-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    {
        // Only one holder at a time: a second acquire gives nullptr. When first leaves the block,
        // the lock is free again.
        const std::unique_ptr<InstanceLock> first = InstanceLock::acquire(key);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(InstanceLock::acquire(key), nullptr);
        // A copy that holds the lock but has not listened yet (still starting, or hung) still
        // counts as running: the second start ends instead of running beside it.
        SingleInstance second(key);
        EXPECT_TRUE(second.askRunningToShow());
    }
    EXPECT_NE(InstanceLock::acquire(key), nullptr);
}

} // namespace
} // namespace korvel::test
