// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace korvel {

class BusyButton;

// Login name and password, the login error, and "Login & Get Token".
class LoginCard : public QWidget {
    Q_OBJECT
public:
    explicit LoginCard(QWidget* parent = nullptr);

    QLineEdit* loginField() const { return login_; }
    QLineEdit* passwordField() const { return password_; }
    QToolButton* visibilityButton() const { return visibility_; }
    BusyButton* loginButton() const { return button_; }
    QLabel* errorLabel() const { return error_; }

    // True shows dots and the crossed eye; false shows the text and the open eye.
    void setPasswordHidden(bool hidden);
    void setLoggingIn(bool loggingIn);
    // std::nullopt hides the error line; a value is shown as it is.
    void setError(const std::optional<QString>& error);

Q_SIGNALS:
    void loginRequested();
    // Emitted on each click of the eye button. Nothing changes until setPasswordHidden is called.
    void visibilityToggled();

private:
    QLineEdit* login_;
    QLineEdit* password_;
    QToolButton* visibility_;
    QLabel* error_;
    BusyButton* button_;
};

} // namespace korvel
