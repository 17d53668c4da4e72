// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/busy_button.h"
#include "app/screens/confirm_dialog.h"
#include "app/screens/elided_label.h"
#include "app/screens/failure_view.h"
#include "app/screens/home_screen.h"
#include "app/screens/logged_in_card.h"
#include "app/screens/login_card.h"
#include "app/screens/server_settings_screen.h"
#include "app/screens/server_status_card.h"
#include "app/screens/setup_required_view.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "app/services/auth_api_service.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace korvel::test {
namespace {

// Exercises the server settings screen against a fake billing backend that each test starts, on
// the full app root that ScreenTest builds. The helpers open the screen through the navigator's
// route, drive a login through the login card and a logout through the confirm dialog, and count
// the login requests the backend recorded. SetUp must run before makeApp, because onBackend reads
// the backend's base URL, which only exists once it listens. The tests cover the layout, input
// checks, what a login or logout does to the home screen and the print service, the start-at-login
// switch, and saving, which restarts the service on a new port.
class ServerSettingsTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // The base SetUp asserts the temporary folder first; the backend must then listen before
        // any test builds a Setup from its base URL.
        ScreenTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then does not run the test body.
        ASSERT_TRUE(backend.listen());
        loadStandardFixture(backend);
    }

    // qobject_cast gives nullptr if the route built another kind of screen; callers use the result
    // without checking it.
    ServerSettingsScreen* open()
    {
        auto* screen =
            qobject_cast<ServerSettingsScreen*>(app->navigator().pushNamed(QStringLiteral("/server-settings")));
        // The root is shown after the push, so the screen is on top when it first appears; for a
        // root that is already shown this changes nothing.
        app->show();
        return screen;
    }

    void login(ServerSettingsScreen* screen, const QString& name, const QString& password)
    {
        screen->loginCard()->loginField()->setText(name);
        screen->loginCard()->passwordField()->setText(password);
        // The spy exists before the click, so a loginEnded emitted during the click itself, as
        // when an empty field is refused without a request, is still counted.
        QSignalSpy ended(screen, &ServerSettingsScreen::loginEnded);
        screen->loginCard()->loginButton()->click();
        // The count check comes first because wait only sees emissions after it starts and would
        // otherwise sit out the full 20 seconds and fail.
        ASSERT_TRUE(ended.count() > 0 || ended.wait(20000));
    }

    // Answers the logout's question once it is asked.
    static void answerLogout(bool confirm)
    {
        // The dialog may appear only after a later turn of the event loop, so this polls for it to
        // exist and be visible instead of reading it at once.
        ASSERT_TRUE(
            waitUntil([] { return ConfirmDialog::current() != nullptr && ConfirmDialog::current()->isVisible(); }));
        ConfirmDialog* dialog = ConfirmDialog::current();
        // Checking the confirm text makes sure it is the logout's question, not some other dialog,
        // that gets answered.
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Log out"));
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
    }

    void logout(ServerSettingsScreen* screen)
    {
        // Created before the click for the same reason as the spy in login.
        QSignalSpy loggedOut(screen, &ServerSettingsScreen::logoutEnded);
        screen->loggedInCard()->logoutButton()->click();
        answerLogout(true);
        ASSERT_TRUE(loggedOut.count() > 0 || loggedOut.wait(15000));
    }

    int loginRequests() const
    {
        // Counts every recorded request to the login path, refused or not, so a test can show that
        // no request left the screen at all.
        int count = 0;
        for (const RecordedRequest& r : backend.requests()) {
            count += r.path == "/api/v1/vendor/login" ? 1 : 0;
        }
        return count;
    }

    Setup onBackend() const
    {
        // Only the API URL changes; the token stays empty, so the app starts logged out and the
        // home screen shows its setup view.
        Setup setup;
        setup.apiUrl = backend.baseUrl();
        return setup;
    }

    // Declared in this class, so it is destroyed before the base class members, the app among
    // them.
    FakeBillingBackend backend;
};

TEST_F(ServerSettingsTest, LayoutBeforeLogin)
{
    makeApp(onBackend());
    // The manager is initialized directly instead of through showAndWaitReady, so no wait on the
    // home screen's ready signal is needed.
    run(app->manager().initialize());
    ServerSettingsScreen* screen = open();
    EXPECT_EQ(screen->topBar()->title(), QStringLiteral("Server Settings"));
    EXPECT_EQ(screen->apiUrlLabel()->text(), backend.baseUrl());
    EXPECT_TRUE(screen->showsLoginCard());
    EXPECT_EQ(screen->loginCard()->loginField()->placeholderText(), QStringLiteral("Email or Mobile"));
    EXPECT_EQ(screen->loginCard()->passwordField()->placeholderText(), QStringLiteral("Password"));
    // A doubled ampersand is how Qt shows a single "&" in button text, which is why the comment in
    // the next test writes "Login & Get Token".
    EXPECT_EQ(screen->loginCard()->loginButton()->text(), QStringLiteral("Login && Get Token"));
    // Setup.port is 0 here, so the stored port is the free one makeApp picked, and the field shows
    // it.
    EXPECT_EQ(screen->portField()->text(), QString::number(port));
    // The placeholder stays the same whatever port is stored.
    EXPECT_EQ(screen->portField()->placeholderText(), QStringLiteral("8765"));
    EXPECT_EQ(screen->nameField()->placeholderText(), QStringLiteral("Shown on printed receipts"));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save && Restart Service"));
    // Each field has a label that names it, not only a placeholder that typing removes.
    for (QLineEdit* field : {screen->loginCard()->loginField(), screen->loginCard()->passwordField(),
                             screen->nameField(), screen->portField()}) {
        // A label whose buddy is the field names it; the loop keeps the last such label and leaves
        // nullptr if none exists.
        QLabel* label = nullptr;
        for (QLabel* candidate : screen->findChildren<QLabel*>()) {
            label = candidate->buddy() == field ? candidate : label;
        }
        // On failure the field's objectName is printed, so the unlabelled field can be found.
        ASSERT_NE(label, nullptr) << field->objectName().toStdString();
        EXPECT_TRUE(label->isVisibleTo(screen));
        // Screen readers announce the accessible name, so it has to match the visible label word
        // for word.
        EXPECT_EQ(field->accessibleName(), label->text());
    }
    // Any QLabel in the screen counts for these texts, whether or not it is visible.
    for (const char* text : {"Billing API", "Account", "Email or Mobile", "Password", "Display & Server",
                             "Business Display Name (optional)", "Print Server Port", "Web App Integration"}) {
        bool found = false;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            found = found || label->text() == QString::fromUtf8(text);
        }
        EXPECT_TRUE(found) << text;
    }

    // The password is hidden until the eye is pressed.
    EXPECT_EQ(screen->loginCard()->passwordField()->echoMode(), QLineEdit::Password);
    // Each click toggles the echo mode, so two clicks bring back Password.
    screen->loginCard()->visibilityButton()->click();
    EXPECT_EQ(screen->loginCard()->passwordField()->echoMode(), QLineEdit::Normal);
    screen->loginCard()->visibilityButton()->click();
    EXPECT_EQ(screen->loginCard()->passwordField()->echoMode(), QLineEdit::Password);

    // The web app card uses the port field as typed.
    EXPECT_TRUE(screen->webAppCard()->isVisibleTo(screen));
    screen->portField()->setText(QStringLiteral("9100"));
    EXPECT_EQ(screen->webAppUrl()->text(), QStringLiteral("http://192.168.1.20:9100/print"));
    // Restored so the screenshot shows the stored port.
    screen->portField()->setText(QString::number(port));
    screenshot(app.get(), QStringLiteral("server_login_card"));
}

TEST_F(ServerSettingsTest, ButtonsArePillsOfOneHeight)
{
    makeApp(onBackend());
    showAndWaitReady();
    // Returns how many buttons were checked for rounded ends, so the expectations below fix
    // exactly which buttons were examined.
    const auto check = [&](QWidget* screen) {
        int checked = 0;
        for (QPushButton* button : screen->findChildren<QPushButton*>()) {
            // isVisibleTo judges visibility against the given screen, so buttons hidden inside it
            // are left out.
            if (!button->isVisibleTo(screen)) {
                continue;
            }
            SCOPED_TRACE(button->text().toStdString());
            // Every visible push button must be 40 pixels tall, whatever its kind or state.
            EXPECT_EQ(button->height(), 40);
            const QString kind = button->property("kind").toString();
            // Only enabled filled and tonal buttons have their ends checked, each against its own
            // theme colour; the others are checked for height alone.
            if (kind == QLatin1String("filled") && button->isEnabled()) {
                EXPECT_TRUE(hasRoundedCorners(button, theme::primary));
                ++checked;
            } else if (kind == QLatin1String("tonal") && button->isEnabled()) {
                EXPECT_TRUE(hasRoundedCorners(button, theme::primaryContainer));
                ++checked;
            }
        }
        return checked;
    };
    // Logged out, the home screen shows its setup view with one such button.
    EXPECT_EQ(check(&app->home()), 1); // "Go to Settings & Login"
    // open pushes the settings screen, which is then checked on its own.
    EXPECT_EQ(check(open()), 2);       // "Login & Get Token", "Save & Restart Service"
}

TEST_F(ServerSettingsTest, NoLanAddressNoWebAppCard)
{
    Setup setup = onBackend();
    // An empty list means the app finds no LAN address to offer.
    setup.interfaces = {};
    makeApp(setup);
    QSignalSpy changed(&app->manager(), &ServiceManager::changed);
    run(app->manager().initialize());
    ServerSettingsScreen* screen = open();
    // With no address there is no URL for the web app, so its card stays hidden.
    EXPECT_FALSE(screen->webAppCard()->isVisibleTo(screen));
}

TEST_F(ServerSettingsTest, EmptyLoginOrPasswordIsRefusedWithoutARequest)
{
    makeApp(onBackend());
    ServerSettingsScreen* screen = open();
    // The second case is blanks only, which counts as empty; the third has a name but an empty
    // password.
    for (const auto& [name, password] : {std::pair{"", "pw"}, std::pair{"   ", "pw"}, std::pair{"a@shop.test", ""}}) {
        // login waits on loginEnded, so the screen has to emit it for refusals made before any
        // request, too.
        login(screen, QString::fromLatin1(name), QString::fromLatin1(password));
        EXPECT_TRUE(screen->loginCard()->errorLabel()->isVisibleTo(screen));
        EXPECT_EQ(screen->loginCard()->errorLabel()->text(), QStringLiteral("Enter your email/mobile and password"));
    }
    // None of the three reached the backend.
    EXPECT_EQ(loginRequests(), 0);
    screenshot(app.get(), QStringLiteral("server_login_empty"));
}

TEST_F(ServerSettingsTest, BackendRefusalsShowTheirTextWithoutTheExceptionPrefix)
{
    makeApp(onBackend());
    ServerSettingsScreen* screen = open();
    for (const char* who : {"refused@shop.test", "invalid", "down@shop.test"}) {
        QString expected;
        // The expected text comes from the same service the screen uses, called directly and
        // turned into screen text by loginErrorText.
        try {
            AuthApiService direct(backend.baseUrl());
            run(direct.login(QString::fromLatin1(who), QStringLiteral("pw")));
        } catch (const std::exception& e) {
            expected = ServerSettingsScreen::loginErrorText(errorText(e));
        }
        // If the direct call did not throw, expected stays empty and this ends the whole test,
        // naming the account.
        ASSERT_FALSE(expected.isEmpty()) << who;
        login(screen, QString::fromLatin1(who), QStringLiteral("pw"));
        EXPECT_EQ(screen->loginCard()->errorLabel()->text(), expected) << who;
        // The text shown must not carry the "Exception: " prefix.
        EXPECT_FALSE(expected.startsWith(QStringLiteral("Exception: "))) << who;
        EXPECT_TRUE(screen->showsLoginCard());
        // After a refusal, no token is stored, no login is running and the button is usable again.
        EXPECT_TRUE(app->settings().apiToken().isEmpty());
        EXPECT_FALSE(screen->isLoggingIn());
        EXPECT_TRUE(screen->loginCard()->loginButton()->isEnabled());
        screenshot(app.get(), QStringLiteral("server_login_error_") + QString::fromLatin1(who).section(u'@', 0, 0));
    }
}

TEST_F(ServerSettingsTest, LoginSwitchesBothScreensAndLogoutSwitchesBack)
{
    makeApp(onBackend());
    showAndWaitReady();
    ASSERT_TRUE(app->home().showsSetupView());
    // The setup view's button pushes the server settings screen, which the cast then confirms is
    // on top.
    app->home().setupView()->button()->click();
    auto* screen = qobject_cast<ServerSettingsScreen*>(app->navigator().top());
    ASSERT_NE(screen, nullptr);

    // Blanks around the name go; the password goes as typed.
    login(screen, QStringLiteral("  owner@shop.test "), QStringLiteral("  "));
    ASSERT_EQ(loginRequests(), 1);
    // The last recorded request is taken to be the login just sent, since exactly one login went
    // out.
    const QByteArray body = backend.requests().last().body;
    EXPECT_TRUE(body.contains("\"owner@shop.test\"")) << body.constData();
    EXPECT_TRUE(body.contains("\"  \"")) << body.constData();

    EXPECT_FALSE(screen->showsLoginCard());
    // The token the fixture hands back is now stored in the settings.
    EXPECT_EQ(app->settings().apiToken(), QString::fromLatin1(kFixtureToken));
    EXPECT_EQ(screen->nameField()->text(), app->settings().vendorName());
    // Setup.vendorName was empty, so the name now stored came from the login.
    EXPECT_FALSE(app->settings().vendorName().isEmpty());
    EXPECT_EQ(screen->loggedInCard()->nameLabel()->fullText(), app->settings().vendorName());
    // fullText is set at once, but the text shown may be elided until layout has run, hence the
    // wait.
    EXPECT_TRUE(waitUntil([&] { return screen->loggedInCard()->nameLabel()->text() == app->settings().vendorName(); }));
    EXPECT_EQ(screen->loggedInCard()->emailLabel()->toolTip(), app->settings().vendorEmail());
    EXPECT_EQ(screen->loggedInCard()->findChild<QLabel*>(QStringLiteral("connected"))->text(),
              QStringLiteral("Connected"));
    // A successful login is announced in green for 4000 ms.
    EXPECT_TRUE(app->messages().text().startsWith(QStringLiteral("Logged in as ")));
    EXPECT_EQ(app->messages().background(), theme::green);
    EXPECT_EQ(app->messages().duration(), std::chrono::milliseconds(4000));
    screenshot(app.get(), QStringLiteral("server_logged_in"));

    // The home screen behind has its cards now, and the login started the service.
    EXPECT_FALSE(app->home().showsSetupView());
    EXPECT_TRUE(app->manager().isRunning());
    EXPECT_FALSE(app->manager().errorMessage());
    // Connecting to the port shows the service really listens, not only that the manager says it
    // runs.
    EXPECT_TRUE(RawHttpClient(port).isConnected());

    // DesktopKeyringVault reports the keyring as the token's place, so the card gives the keyring
    // sentence and hides the button that would show where.
    EXPECT_EQ(screen->loggedInCard()->tokenPlaceLabel()->text(),
              QStringLiteral("Your login is kept safe in this computer's keyring."));
    EXPECT_FALSE(screen->loggedInCard()->tokenWhereButton()->isVisibleTo(screen));

    // Logout from the keyboard: the focus must not land in the display name with its text
    // selected, where the next key would overwrite it.
    app->activateWindow();
    // Key clicks only reach focus in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    screen->loggedInCard()->logoutButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(screen->loggedInCard()->logoutButton()->hasFocus());
    QSignalSpy loggedOut(screen, &ServerSettingsScreen::logoutEnded);
    // Space on a focused button clicks it.
    QTest::keyClick(screen->loggedInCard()->logoutButton(), Qt::Key_Space);
    // Asked first; Escape and the default button both keep the login.
    ASSERT_TRUE(waitUntil([] { return ConfirmDialog::current() != nullptr && ConfirmDialog::current()->isVisible(); }));
    screenshot(ConfirmDialog::current(), QStringLiteral("server_logout_confirm"));
    // Cancel is the default button, so Enter would keep the login, and Escape rejects the dialog;
    // the screen still emits logoutEnded.
    EXPECT_TRUE(ConfirmDialog::current()->cancelButton()->isDefault());
    QTest::keyClick(ConfirmDialog::current(), Qt::Key_Escape);
    ASSERT_TRUE(loggedOut.count() > 0 || loggedOut.wait(5000));
    EXPECT_FALSE(screen->showsLoginCard());
    EXPECT_TRUE(app->manager().isRunning());
    // Cleared so the next wait sees only the second logout.
    loggedOut.clear();
    // A backend that takes its time, so the screen can be seen waiting for it.
    FakeReply slowLogout = FakeReply::json(200, R"({"status": 1, "message": "Logged out"})");
    // The half-second delay keeps the screen in its waiting state long enough to check it.
    slowLogout.delay = std::chrono::milliseconds(500);
    backend.setReply("POST", "/api/v1/vendor/logout", slowLogout);
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    screen->loggedInCard()->logoutButton()->setFocus(Qt::TabFocusReason);
    // Focus is polled because activating the window can move it after the call returns.
    ASSERT_TRUE(waitUntil([&] { return screen->loggedInCard()->logoutButton()->hasFocus(); }));
    QTest::keyClick(screen->loggedInCard()->logoutButton(), Qt::Key_Space);
    answerLogout(true);
    // While the logout runs, the screen reports itself saving and both the logout and save buttons
    // are disabled.
    ASSERT_TRUE(waitUntil([&] { return screen->isSaving(); }));
    EXPECT_FALSE(screen->loggedInCard()->logoutButton()->isEnabled());
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    ASSERT_TRUE(loggedOut.count() > 0 || loggedOut.wait(15000));
    EXPECT_TRUE(screen->showsLoginCard());
    // The window's focus, which it has again once the question's window has gone.
    EXPECT_NE(app->focusWidget(), screen->nameField());
    EXPECT_FALSE(screen->nameField()->hasSelectedText());
    // After the logout the login card is back, and focus lands in its login field.
    EXPECT_EQ(app->focusWidget(), screen->loginCard()->loginField());
    EXPECT_TRUE(app->settings().apiToken().isEmpty());
    // A logout clears the token but keeps the display name.
    EXPECT_FALSE(app->settings().vendorName().isEmpty());
    EXPECT_TRUE(app->home().showsSetupView());
    // The screen stays on top after a logout.
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/server-settings"));
    // The logout stopped the service, and says so.
    EXPECT_FALSE(app->manager().isRunning());
    EXPECT_EQ(app->manager().errorMessage(), ServiceManager::notLoggedInMessage());
    EXPECT_FALSE(RawHttpClient(port).isConnected());
    EXPECT_EQ(app->messages().text(), QStringLiteral("Logged out: the print service has stopped"));

    // Popping shows the home screen behind for the screenshot.
    app->navigator().pop();
    screenshot(app.get(), QStringLiteral("home_after_logout"));
}

TEST_F(ServerSettingsTest, TheFirstLoginTurnsStartAtLoginOnAndTheUsersChoiceStays)
{
    makeApp(onBackend());
    ServerSettingsScreen* screen = open();
    QCheckBox* toggle = screen->loginStartSwitch();
    EXPECT_EQ(toggle->text(), QStringLiteral("Start Korvel Print when I log in"));
    EXPECT_TRUE(toggle->isVisibleTo(screen));
    // Unchecked before any login, with no entry in the test's autostart folder.
    EXPECT_FALSE(toggle->isChecked());

    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    // The first login turned the switch on and wrote the entry file.
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(QFile::exists(autostart->entryPath()));
    screenshot(app.get(), QStringLiteral("server_start_at_login"));

    // The user turns it off; the next login leaves it off.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(QFile::exists(autostart->entryPath()));
    logout(screen);
    // A later login leaves the switch as the user set it.
    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    EXPECT_FALSE(screen->showsLoginCard());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(QFile::exists(autostart->entryPath()));

    // And on again by hand.
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(QFile::exists(autostart->entryPath()));
}

TEST_F(ServerSettingsTest, AStartAtLoginTheSystemRefusesIsReportedAndTheSwitchStaysOff)
{
    makeApp(onBackend());
    // A file where the autostart folder belongs.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ServerSettingsScreen* screen = open();
    screen->loginStartSwitch()->click();
    // The switch goes back to off when the change fails, and the failure is reported in red.
    EXPECT_FALSE(screen->loginStartSwitch()->isChecked());
    EXPECT_TRUE(app->messages().text().startsWith(QStringLiteral("Could not change the start at login: Could not")))
        << app->messages().text().toStdString();
    EXPECT_EQ(app->messages().background(), theme::red);

    // The login itself still succeeds.
    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    EXPECT_FALSE(screen->showsLoginCard());
    // The switch stays off after the login as well.
    EXPECT_FALSE(screen->loginStartSwitch()->isChecked());
}

TEST_F(ServerSettingsTest, HomeShowsTheCardsAfterALogin)
{
    makeApp(onBackend());
    showAndWaitReady();
    app->home().setupView()->button()->click();
    auto* screen = qobject_cast<ServerSettingsScreen*>(app->navigator().top());
    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    app->navigator().pop();
    EXPECT_FALSE(app->home().showsSetupView());
    // With the service running, the status card's button offers a restart.
    EXPECT_EQ(app->home().statusCard()->startButton()->text(), QStringLiteral("Restart"));
    EXPECT_TRUE(app->manager().isRunning());
    screenshot(app.get(), QStringLiteral("home_after_login"));
}

TEST_F(ServerSettingsTest, ALoginWhoseServiceCannotStartSaysSo)
{
    Setup setup = onBackend();
    setup.port = freePort();
    QTcpServer squatter;
    // Holding the chosen port on every IPv4 address makes the service's own listen there fail.
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, setup.port));
    makeApp(setup);
    showAndWaitReady();
    ServerSettingsScreen* screen = open();
    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    EXPECT_FALSE(screen->showsLoginCard());
    // The login still succeeds, but the service is not running and the message gives the port
    // conflict.
    EXPECT_FALSE(app->manager().isRunning());
    EXPECT_TRUE(app->messages().text().contains(
        QStringLiteral("but the print service did not start: Port %1 is used by another program").arg(setup.port)))
        << app->messages().text().toStdString();
    EXPECT_EQ(app->messages().background(), theme::red);
}

TEST_F(ServerSettingsTest, TypingStartsInTheFirstEmptyField)
{
    makeApp(onBackend());
    ServerSettingsScreen* screen = open();
    // focusField names the first empty field; with nothing typed that is the login field.
    EXPECT_EQ(screen->focusField(), screen->loginCard()->loginField());
    // The screen also gives that field focus once it is shown.
    ASSERT_TRUE(waitUntil([&] { return screen->loginCard()->loginField()->hasFocus(); }));
    screen->loginCard()->loginField()->setText(QStringLiteral("owner@shop.test"));
    // Once the login field has text, the password is the first empty one.
    EXPECT_EQ(screen->focusField(), screen->loginCard()->passwordField());

    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    // After a login the login card is gone, so the name field is first, and emptying it makes it
    // the target.
    screen->nameField()->clear();
    EXPECT_EQ(screen->focusField(), screen->nameField());
    screen->nameField()->setText(QStringLiteral("Corner Shop"));
    // With no field empty, focusField falls back to the first field.
    EXPECT_EQ(screen->focusField(), screen->nameField()); // nothing empty: the first field
}

TEST_F(ServerSettingsTest, LongNamesEndInAnEllipsisAndTheTokensFileOnlyWhenAsked)
{
    makeApp(onBackend());
    ServerSettingsScreen* screen = open();
    // A narrow window, so the long name cannot fit.
    app->resize(480, 400);
    login(screen, QStringLiteral("owner@shop.test"), QStringLiteral("pw"));
    const QString longName = QStringLiteral("The Very Long Name Of A Corner Shop Selling Everything Under The Sun");
    screen->loggedInCard()->setAccount(longName, QStringLiteral("owner.with.a.long.address@corner-shop.example"));
    // Lets layout run, so the label knows its width before eliding.
    QCoreApplication::processEvents();
    QLabel* name = screen->loggedInCard()->nameLabel();
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("…"))) << name->text().toStdString();
    // chopped(1) drops the ellipsis; the rest must be the start of the full name.
    EXPECT_TRUE(longName.startsWith(name->text().chopped(1)));
    // The elided text must fit inside the label's width.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    EXPECT_EQ(name->toolTip(), longName);

    // A place outside the keyring gives the private-file sentence, without the path.
    screen->loggedInCard()->setTokenPlace(QStringLiteral("in /home/till/.config/Korvel/token, readable only by you"));
    EXPECT_EQ(screen->loggedInCard()->tokenPlaceLabel()->text(),
              QStringLiteral("Your login is kept in a private file that only your account can read."));
    screenshot(app.get(), QStringLiteral("server_long_name_480x400"));
    // The button shows the place itself, after "Kept ".
    screen->loggedInCard()->tokenWhereButton()->click();
    EXPECT_EQ(screen->loggedInCard()->tokenPlaceLabel()->text(),
              QStringLiteral("Kept in /home/till/.config/Korvel/token, readable only by you"));
}

TEST_F(ServerSettingsTest, PortValidation)
{
    // validatePort is static: nullopt for any port from 1024 to 65535, the error text otherwise.
    for (const char* good : {"1024", "65535", "8765"}) {
        EXPECT_EQ(ServerSettingsScreen::validatePort(QString::fromLatin1(good)), std::nullopt) << good;
    }
    // Just below and above the range, empty, non-numeric, zero, negative and a number too long for
    // any integer all give the same error.
    for (const char* bad : {"1023", "65536", "", "abc", "0", "-1", "99999999999999999999"}) {
        EXPECT_EQ(ServerSettingsScreen::validatePort(QString::fromLatin1(bad)),
                  QStringLiteral("Enter a valid port (1024–65535)"))
            << bad;
    }

    makeApp(onBackend());
    ServerSettingsScreen* screen = open();
    // Port 80 fails the check, yet saveEnded is still emitted, so the test can wait on it.
    screen->portField()->setText(QStringLiteral("80"));
    QSignalSpy saved(screen, &ServerSettingsScreen::saveEnded);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(5000));
    EXPECT_TRUE(screen->portError()->isVisibleTo(screen));
    EXPECT_EQ(screen->portError()->text(), QStringLiteral("Enter a valid port (1024–65535)"));
    // The stored port is unchanged and the screen stays open.
    EXPECT_EQ(app->settings().port(), port);
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/server-settings"));
    screenshot(app.get(), QStringLiteral("server_port_invalid"));
}

TEST_F(ServerSettingsTest, SaveStoresNameAndPortRestartsOnANewPortAndCloses)
{
    Setup setup = onBackend();
    // With a token the service starts as soon as the home screen is shown.
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    showAndWaitReady();
    ASSERT_TRUE(app->manager().isRunning());
    ServerSettingsScreen* screen = open();
    // QPointer becomes null once the screen is deleted, which shows the save closed it.
    QPointer<ServerSettingsScreen> guard(screen);
    const quint16 newPort = freePort();
    screen->nameField()->setText(QStringLiteral("  Corner Shop "));
    screen->portField()->setText(QString::number(newPort));
    QSignalSpy saved(screen, &ServerSettingsScreen::saveEnded);
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(10000));
    // Blanks around the name are trimmed before storing.
    EXPECT_EQ(app->settings().vendorName(), QStringLiteral("Corner Shop"));
    EXPECT_EQ(app->settings().port(), newPort);
    // The running server moved to the new port.
    EXPECT_EQ(app->manager().server()->port(), newPort);
    EXPECT_TRUE(app->manager().isRunning());
    EXPECT_EQ(app->messages().text(), QStringLiteral("Settings saved"));
    EXPECT_EQ(app->messages().duration(), std::chrono::milliseconds(4000));
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/"));
    // Deletion after the pop may be deferred to the event loop, so this polls.
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    screenshot(app.get(), QStringLiteral("home_settings_saved"));
}

TEST_F(ServerSettingsTest, SettingsAreSavedOnlyWhenTheServiceListensOnTheNewPort)
{
    Setup setup = onBackend();
    setup.token = QStringLiteral("tok");
    makeApp(setup);
    showAndWaitReady();
    ASSERT_TRUE(app->manager().isRunning());
    ServerSettingsScreen* screen = open();
    const quint16 taken = freePort();
    QTcpServer squatter;
    // The squatter holds the new port, so the restart there must fail.
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, taken));
    screen->portField()->setText(QString::number(taken));
    QSignalSpy saved(screen, &ServerSettingsScreen::saveEnded);
    // Enter in a field saves, as the button does.
    QTest::keyClick(screen->portField(), Qt::Key_Return);
    ASSERT_TRUE(saved.count() > 0 || saved.wait(10000));
    // The failure where the person is looking, and the screen stays.
    EXPECT_NE(app->messages().text(), QStringLiteral("Settings saved"));
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/server-settings"));
    ASSERT_TRUE(screen->saveError()->isVisibleTo(screen));
    // The error line names the taken port and how to get past it.
    EXPECT_EQ(screen->saveError()->lineLabel()->text(),
              QStringLiteral("Port %1 is used by another program — close it, or choose another port in Server "
                             "Settings, then Start")
                  .arg(taken));
    screenshot(app.get(), QStringLiteral("server_save_port_taken"));

    // Another port: saved, and now it listens there.
    const quint16 free = freePort();
    screen->portField()->setText(QString::number(free));
    // Cleared so the wait below sees only the second save.
    saved.clear();
    screen->saveButton()->click();
    ASSERT_TRUE(saved.count() > 0 || saved.wait(10000));
    EXPECT_EQ(app->messages().text(), QStringLiteral("Settings saved"));
    // This time the service listens on the free port, and the screen closes back to the home
    // route.
    EXPECT_EQ(app->manager().server()->port(), free);
    EXPECT_TRUE(app->manager().isRunning());
    EXPECT_EQ(app->navigator().topRoute(), QStringLiteral("/"));
}

} // namespace
} // namespace korvel::test
