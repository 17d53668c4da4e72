// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/server_settings_screen.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/models/cashier_text.h"
#include "app/screens/approved_sites_list.h"
#include "app/screens/busy_button.h"
#include "app/screens/confirm_dialog.h"
#include "app/screens/failure_view.h"
#include "app/screens/icons.h"
#include "app/screens/labelled_field.h"
#include "app/screens/logged_in_card.h"
#include "app/screens/login_card.h"
#include "app/screens/message_bar.h"
#include "app/screens/navigator.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"
#include "app/services/auth_api_service.h"
#include "app/services/local_http_server.h"
#include "app/services/login_start.h"
#include "app/services/service_manager.h"
#include "app/services/settings_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvel {
namespace {

// Heading of one section of the settings column, in the primary colour.
QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::setPointSize(label, 14, false, QFont::DemiBold);
    theme::setTextColor(label, theme::primary);
    return label;
}

} // namespace

// Returns nothing for a valid port, and otherwise the message to show. Only whole decimal numbers
// from 1024 to 65535 pass. For example, "8765" passes, "80" is out of range, and "abc" fails to
// parse because ok stays false; all failures give the same message.
std::optional<QString> ServerSettingsScreen::validatePort(const QString& text)
{
    bool ok = false;
    const qint64 port = text.toLongLong(&ok, 10);
    if (ok && port >= 1024 && port <= 65535) {
        return std::nullopt;
    }
    return QStringLiteral("Enter a valid port (1024–65535)");
}

QString ServerSettingsScreen::loginErrorText(const QString& failure)
{
    QString text = failure;
    // Only the first occurrence is removed, and 11 is the length of "Exception: ". For example,
    // "Exception: Wrong password" becomes "Wrong password". Text without the marker comes back
    // unchanged.
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0) {
        text.remove(at, 11);
    }
    return text;
}

ServerSettingsScreen::ServerSettingsScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent)
    , ctx_(std::move(context))
{
    setObjectName(QStringLiteral("serverSettingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    topBar_ = new TopBar(QStringLiteral("Server Settings"), true, this);
    outer->addWidget(topBar_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The scroll area takes all the height the top bar leaves.
    outer->addWidget(scroll, 1);
    auto* page = new QWidget(scroll);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(16, 16, 16, 16);
    auto* holder = new QWidget(page);
    // Caps the column width so fields stay readable on a wide window, while the page around it
    // still fills the scroll area.
    holder->setMaximumWidth(640);
    pageRow->addWidget(holder);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(sectionTitle(QStringLiteral("Billing API"), holder));
    auto* apiRow = new QHBoxLayout;
    apiRow->addWidget(theme::iconLabel(icons::make(Icon::link), 18, holder));
    apiUrl_ = new QLabel(holder);
    apiUrl_->setObjectName(QStringLiteral("apiUrl"));
    apiUrl_->setFont(theme::monospaceFont(13));
    apiUrl_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    apiRow->addWidget(apiUrl_, 1);
    column->addLayout(apiRow);

    column->addSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("Account"), holder));
    // One of the two shows; a hidden one takes no room, and the shown one gets the height its
    // wrapped lines need at the width there is.
    loginCard_ = new LoginCard(holder);
    loggedInCard_ = new LoggedInCard(holder);
    column->addWidget(loginCard_);
    column->addWidget(loggedInCard_);

    column->addSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("Display & Server"), holder));
    name_ = new QLineEdit(ctx_.settings.vendorName(), holder);
    name_->setObjectName(QStringLiteral("nameField"));
    name_->setPlaceholderText(QStringLiteral("Shown on printed receipts"));
    name_->addAction(icons::make(Icon::store), QLineEdit::LeadingPosition);
    column->addWidget(labelledField(QStringLiteral("Business Display Name (optional)"), name_));
    port_ = new QLineEdit(QString::number(ctx_.settings.port()), holder);
    port_->setObjectName(QStringLiteral("portField"));
    port_->setPlaceholderText(QStringLiteral("8765"));
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    port_->addAction(icons::make(Icon::lan), QLineEdit::LeadingPosition);
    portError_ = new QLabel(holder);
    portError_->setObjectName(QStringLiteral("portError"));
    theme::setPointSize(portError_, 12);
    theme::setTextColor(portError_, theme::error);
    portError_->hide();
    column->addWidget(labelledField(QStringLiteral("Print Server Port"), port_, nullptr, portError_));
    loginStart_ = new QCheckBox(QStringLiteral("Start Korvel Print when I log in"), holder);
    loginStart_->setObjectName(QStringLiteral("loginStartSwitch"));
    // Without a login-start service the switch is hidden, and setLoginStart_ does nothing.
    loginStart_->setVisible(ctx_.loginStart != nullptr);
    column->addWidget(loginStart_);

    column->addSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("Approved Web Sites"), holder));
    column->addWidget(new ApprovedSitesList(ctx_.settings, holder));

    webApp_ = new QWidget(holder);
    webApp_->setObjectName(QStringLiteral("webAppCard"));
    webApp_->setAttribute(Qt::WA_StyledBackground, true);
    // The style is scoped by object name, so the labels inside the card keep their own background.
    webApp_->setStyleSheet(QStringLiteral("#webAppCard { background: %1; border-radius: 12px; }")
                               .arg(theme::cssAlpha(theme::primary, 0.08)));
    auto* webColumn = new QVBoxLayout(webApp_);
    webColumn->setContentsMargins(16, 12, 16, 12);
    auto* webHeader = new QHBoxLayout;
    webHeader->addWidget(theme::iconLabel(icons::make(Icon::info, theme::primary), 18, webApp_));
    auto* webTitle = new QLabel(QStringLiteral("Web App Integration"), webApp_);
    theme::setPointSize(webTitle, 14, true);
    webHeader->addWidget(webTitle, 1);
    webColumn->addLayout(webHeader);
    webAppUrl_ = new QLabel(webApp_);
    webAppUrl_->setObjectName(QStringLiteral("webAppUrl"));
    webAppUrl_->setFont(theme::monospaceFont(13, true));
    webAppUrl_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    webColumn->addWidget(webAppUrl_);
    column->addWidget(webApp_);

    column->addSpacing(8);
    saveError_ = new FailureView(holder);
    saveError_->setObjectName(QStringLiteral("saveError"));
    saveError_->hide();
    column->addWidget(saveError_);
    // The doubled ampersand shows as a single "&" instead of marking a keyboard shortcut.
    saveButton_ = new BusyButton(QStringLiteral("filled"), QStringLiteral("Save && Restart Service"), {}, holder);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(saveButton_);
    column->addStretch(1);

    // Back closes without saving; anything typed in the fields is dropped.
    connect(topBar_, &TopBar::backRequested, this, [this] { ctx_.navigator.close(this); });
    connect(loginCard_, &LoginCard::loginRequested, this,
            [this] { detach(login_(this), QStringLiteral("The login")); });
    connect(loginCard_, &LoginCard::visibilityToggled, this, [this] {
        passwordHidden_ = !passwordHidden_;
        rebuild_();
    });
    connect(loggedInCard_, &LoggedInCard::logoutRequested, this,
            [this] { detach(logout_(this), QStringLiteral("The logout")); });
    // Checking the enabled state keeps Enter from starting a second save while a save or a login
    // is running.
    const auto save = [this] {
        if (saveButton_->isEnabled()) {
            detach(save_(this), QStringLiteral("Saving the settings"));
        }
    };
    connect(saveButton_, &QPushButton::clicked, this, save);
    // Enter in either field saves, as the button does.
    connect(name_, &QLineEdit::returnPressed, this, save);
    connect(port_, &QLineEdit::returnPressed, this, save);
    connect(loginStart_, &QCheckBox::clicked, this, &ServerSettingsScreen::setLoginStart_);
    // Each keystroke in the port field refreshes the web app address, which is built from the
    // typed port.
    connect(port_, &QLineEdit::textChanged, this, &ServerSettingsScreen::rebuild_);
    connect(&ctx_.settings, &SettingsService::changed, this, &ServerSettingsScreen::rebuild_);
    connect(&ctx_.manager, &ServiceManager::changed, this, &ServerSettingsScreen::rebuild_);
    // Fills every part of the screen from the stored settings before it is first shown.
    rebuild_();
    // Once the screen is in place: where typing should begin.
    QTimer::singleShot(0, this, [this] { focusField()->setFocus(Qt::OtherFocusReason); });
}

// Returns the first empty field in order: login, then password (only while the login card shows),
// then name, then port. When all are filled it returns the first one. For example, when logged in
// with an empty display name, the name field gets the focus.
QLineEdit* ServerSettingsScreen::focusField() const
{
    QList<QLineEdit*> fields;
    if (showsLoginCard()) {
        fields << loginCard_->loginField() << loginCard_->passwordField();
    }
    fields << name_ << port_;
    for (QLineEdit* field : fields) {
        if (field->text().isEmpty()) {
            return field;
        }
    }
    return fields.first();
}

bool ServerSettingsScreen::showsLoginCard() const
{
    // isHidden reflects an explicit hide only, so this answers correctly even before the screen
    // itself is visible.
    return !loginCard_->isHidden();
}

QCoro::Task<void> ServerSettingsScreen::login_(QPointer<ServerSettingsScreen> self)
{
    // The login is trimmed but the password is not, since spaces may be part of a password.
    const QString login = self->loginCard_->loginField()->text().trimmed();
    const QString password = self->loginCard_->passwordField()->text();
    // Missing input is reported without contacting the server, and loginEnded still fires so
    // waiters are released.
    if (login.isEmpty() || password.isEmpty()) {
        self->loginError_ = QStringLiteral("Enter your email/mobile and password");
        self->rebuild_();
        Q_EMIT self->loginEnded();
        co_return;
    }
    self->loggingIn_ = true;
    self->loginError_.reset();
    self->rebuild_();

    // These references and the auth maker are taken out before any await, so the steps after it do
    // not need the screen to still exist.
    SettingsService& settings = self->ctx_.settings;
    ServiceManager& manager = self->ctx_.manager;
    MessageBar& messages = self->ctx_.messages;
    const AuthMaker makeAuth = self->ctx_.makeAuth;
    std::optional<QString> failure;
    try {
        std::unique_ptr<AuthApiService> auth = makeAuth(settings.apiUrl());
        LoginResult result = co_await auth->login(login, password);
        // The login result is stored under the address it was obtained from, even if the screen is
        // closed by then.
        co_await settings.saveLoginResult(settings.apiUrl(), result.token, result.businessName, result.email);
        if (self) {
            self->name_->setText(settings.vendorName());
            // The first login turns the start at login on: a shop computer should be ready to
            // print after a reboot without anyone opening the program.
            if (!settings.loginStartChosen()) {
                self->setLoginStart_(true);
            }
            // Starts the service: a login is the one thing it was waiting for.
            co_await manager.onSettingsChanged();
            if (self) {
                const QString loggedIn = QStringLiteral("Logged in as ") + result.businessName;
                // Green when the service runs, or when it stopped without an error. Red with the
                // reason only when it failed to start.
                if (manager.isRunning() || !manager.errorMessage()) {
                    messages.showMessage(loggedIn, std::chrono::seconds(4), theme::green);
                } else {
                    messages.showMessage(
                        loggedIn + QStringLiteral(", but the print service did not start: ") +
                            serviceProblemText(manager.errorMessage().value_or(QString()), settings.port()).line(),
                        std::chrono::seconds(8), theme::red);
                }
            }
        }
    } catch (const std::exception& e) {
        // The failure is recorded here but shown only if the screen still exists.
        failure = loginErrorText(errorText(e));
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // A successful login leaves loginError_ empty, because it was cleared before the request.
        self->loginError_ = failure;
    }
    self->loggingIn_ = false;
    self->rebuild_();
    Q_EMIT self->loginEnded();
}

QCoro::Task<void> ServerSettingsScreen::logout_(QPointer<ServerSettingsScreen> self)
{
    // Disabling the focused Logout button, and then hiding its card, would each hand the focus
    // to the next field in line, the display name, with all its text selected. Noted before
    // the question, which takes the focus while it is open.
    const bool hadFocus = self->loggedInCard_->isAncestorOf(QApplication::focusWidget());
    const bool confirmed = co_await ConfirmDialog::ask(
        self.data(), QStringLiteral("Log out?"),
        QStringLiteral("The print service stops until you log in again: receipts sent from the billing app "
                       "are not printed meanwhile."),
        QStringLiteral("Log out"));
    if (!self) {
        co_return;
    }
    // A save begun while the question was open takes precedence, and the logout is dropped.
    if (!confirmed || self->saving_) {
        Q_EMIT self->logoutEnded();
        co_return;
    }
    if (hadFocus) {
        self->setFocus(Qt::OtherFocusReason);
    }
    self->saving_ = true;
    self->rebuild_();
    SettingsService& settings = self->ctx_.settings;
    ServiceManager& manager = self->ctx_.manager;
    MessageBar& messages = self->ctx_.messages;
    std::unique_ptr<AuthApiService> auth = self->ctx_.makeAuth(settings.apiUrl());
    // The server is told first, then the local credentials are cleared.
    co_await auth->logout(settings.apiToken());
    try {
        co_await settings.clearAuth();
        // Stops the service: nothing may print on this account any more.
        co_await manager.onSettingsChanged();
        messages.showMessage(QStringLiteral("Logged out: the print service has stopped"), std::chrono::seconds(4));
    } catch (const std::exception& e) {
        // The credentials may still be stored: say so instead of pretending.
        messages.showMessage(QStringLiteral("Logout failed: ") + errorText(e), std::chrono::seconds(4), theme::red);
    }
    if (!self) {
        co_return;
    }
    self->saving_ = false;
    self->rebuild_();
    // Still where the logout put it (the window may only now be getting the focus back from the
    // question).
    if (hadFocus && self->showsLoginCard() && self->window()->focusWidget() == self.data()) {
        // Logged out: the next thing to do here is to log in again.
        self->loginCard_->loginField()->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT self->logoutEnded();
}

QCoro::Task<void> ServerSettingsScreen::save_(QPointer<ServerSettingsScreen> self)
{
    // An invalid port is shown under its field, and nothing is stored.
    const std::optional<QString> portProblem = validatePort(self->port_->text());
    self->portError_->setVisible(portProblem.has_value());
    self->portError_->setText(portProblem.value_or(QString()));
    if (portProblem) {
        Q_EMIT self->saveEnded();
        co_return;
    }
    // Already validated, so this parse cannot fail and gives a value from 1024 to 65535.
    const qint64 port = self->port_->text().toLongLong(nullptr, 10);
    const QString name = self->name_->text();
    self->saving_ = true;
    self->rebuild_();

    SettingsService& settings = self->ctx_.settings;
    ServiceManager& manager = self->ctx_.manager;
    MessageBar& messages = self->ctx_.messages;
    Navigator& navigator = self->ctx_.navigator;
    std::optional<QString> failure;
    try {
        // The name, then the port, then a restart of the service. A failure at any step skips the
        // ones after it.
        co_await settings.setVendorName(name);
        co_await settings.setPort(port);
        co_await manager.onSettingsChanged();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) {
        co_return;
    }
    self->saving_ = false;
    self->rebuild_();
    if (failure) {
        // The screen stays open so nothing typed is lost.
        messages.showMessage(QStringLiteral("Could not save the settings: ") + *failure, std::chrono::seconds(4),
                             theme::red);
        Q_EMIT self->saveEnded();
        co_return;
    }
    // Saved means working: with someone logged in, the service must listen on the new port.
    const LocalHttpServer* server = manager.server();
    // The server must be running on the new port. For example, if the port changed from 8765 to
    // 9000 but the server still listens on 8765, this is false.
    const bool listening = manager.isRunning() && server != nullptr && server->port() == port;
    // Logged in and not listening: the failure is shown in place, and the screen stays open.
    if (settings.isLoggedIn() && !listening) {
        const QString error = manager.errorMessage().value_or(QStringLiteral("The service is not running"));
        self->saveError_->setFailure(serviceProblemText(error, port), error);
        self->saveError_->show();
        Q_EMIT self->saveEnded();
        co_return;
    }
    self->saveError_->hide();
    // When no one is logged in, no service is expected, so the message says when it will start.
    messages.showMessage(settings.isLoggedIn() ? QStringLiteral("Settings saved")
                                               : QStringLiteral("Settings saved. The service starts on port ") +
                                                     QString::number(port) + QStringLiteral(" once you log in."),
                         std::chrono::seconds(4));
    Q_EMIT self->saveEnded();
    // The screen closes only after a save that left the service working, or when no one is logged
    // in.
    navigator.close(self.data());
}

void ServerSettingsScreen::setLoginStart_(bool enabled)
{
    if (!ctx_.loginStart) {
        return;
    }
    try {
        ctx_.loginStart->setEnabled(enabled);
        // Marked as chosen only after the change succeeds. After a failure, the next first login
        // tries again to turn it on.
        ctx_.settings.markLoginStartChosen();
        logLine(enabled ? QStringLiteral("[Settings] Korvel Print starts at login")
                        : QStringLiteral("[Settings] Korvel Print no longer starts at login"));
    } catch (const std::exception& e) {
        ctx_.messages.showMessage(QStringLiteral("Could not change the start at login: ") +
                                      loginErrorText(errorText(e)),
                                  std::chrono::seconds(4), theme::red);
    }
    // Whether the change worked or failed, the switch shows the real setting, so a failed click
    // reverts.
    loginStart_->setChecked(ctx_.loginStart->isEnabled());
}

void ServerSettingsScreen::rebuild_()
{
    apiUrl_->setText(ctx_.settings.apiUrl());
    const bool loggedIn = ctx_.settings.isLoggedIn();
    // Exactly one of the two account cards shows, following the stored login state.
    loginCard_->setVisible(!loggedIn);
    loggedInCard_->setVisible(loggedIn);
    loginCard_->setPasswordHidden(passwordHidden_);
    loginCard_->setLoggingIn(loggingIn_);
    loginCard_->setError(loginError_);
    loggedInCard_->setAccount(ctx_.settings.vendorName(), ctx_.settings.vendorEmail());
    loggedInCard_->setTokenPlace(ctx_.settings.tokenPlace());
    loggedInCard_->setSaving(saving_);

    const auto& ip = ctx_.manager.localIp();
    // The web app card is shown only when the manager knows a local address.
    webApp_->setVisible(ip.has_value());
    if (ip) {
        // Uses the port as typed, not the stored one, so the address shows what saving would give.
        webAppUrl_->setText(QStringLiteral("http://") + *ip + QLatin1Char(':') + port_->text() +
                            QStringLiteral("/print"));
    }
    if (ctx_.loginStart) {
        // The desktop's own start-up settings may have changed it meanwhile.
        loginStart_->setChecked(ctx_.loginStart->isEnabled());
    }
    saveButton_->setBusy(saving_);
    // Save stays off during a save or a login, which also blocks Enter through the save lambda.
    saveButton_->setEnabled(!saving_ && !loggingIn_);
}

} // namespace korvel
