// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screens/screen_context.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace korvel {

class BusyButton;
class FailureView;
class LoggedInCard;
class LoginCard;
class TopBar;

// Logs the vendor in and out, and sets the display name and the local server's port.
class ServerSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServerSettingsScreen(ScreenContext context, QWidget* parent = nullptr);

    // None when the text is a port the server may use, else the message to show.
    static std::optional<QString> validatePort(const QString& text);
    // The failure's text as the login card shows it: its first "Exception: " taken out.
    static QString loginErrorText(const QString& failure);

    TopBar* topBar() const { return topBar_; }
    QLabel* apiUrlLabel() const { return apiUrl_; }
    LoginCard* loginCard() const { return loginCard_; }
    LoggedInCard* loggedInCard() const { return loggedInCard_; }
    bool showsLoginCard() const;
    QLineEdit* nameField() const { return name_; }
    QLineEdit* portField() const { return port_; }
    QLabel* portError() const { return portError_; }
    QCheckBox* loginStartSwitch() const { return loginStart_; }
    QWidget* webAppCard() const { return webApp_; }
    QLabel* webAppUrl() const { return webAppUrl_; }
    BusyButton* saveButton() const { return saveButton_; }
    // Why the last save did not leave the service listening; hidden otherwise.
    FailureView* saveError() const { return saveError_; }
    bool isLoggingIn() const { return loggingIn_; }
    // Where typing begins on opening: the first empty field, else the first field.
    QLineEdit* focusField() const;
    bool isSaving() const { return saving_; }

Q_SIGNALS:
    void loginEnded();
    void logoutEnded();
    void saveEnded();

private:
    static QCoro::Task<void> login_(QPointer<ServerSettingsScreen> self);
    static QCoro::Task<void> logout_(QPointer<ServerSettingsScreen> self);
    static QCoro::Task<void> save_(QPointer<ServerSettingsScreen> self);
    void rebuild_();
    // Turns the start at login on or off and remembers that it was chosen; a refusal is shown
    // and the switch goes back to what the system has.
    void setLoginStart_(bool enabled);

    ScreenContext ctx_;
    bool passwordHidden_ = true;
    bool loggingIn_ = false;
    bool saving_ = false;
    std::optional<QString> loginError_;

    TopBar* topBar_;
    QLabel* apiUrl_;
    LoginCard* loginCard_;
    LoggedInCard* loggedInCard_;
    QLineEdit* name_;
    QLineEdit* port_;
    QLabel* portError_;
    QCheckBox* loginStart_;
    QWidget* webApp_;
    QLabel* webAppUrl_;
    FailureView* saveError_;
    BusyButton* saveButton_;
};

} // namespace korvel
