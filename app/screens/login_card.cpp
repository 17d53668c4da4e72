// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/login_card.h"

#include "app/screens/busy_button.h"
#include "app/screens/icons.h"
#include "app/screens/labelled_field.h"
#include "app/screens/theme.h"
#include "app/screens/top_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvel {

// Builds the card's column: the login field, then the password field with its eye button, then a
// hidden error line, then the busy button. Enter keys and clicks are turned into the card's two
// signals, and the card starts with the password hidden.
LoginCard::LoginCard(QWidget* parent)
    : QWidget(parent)
    , login_(new QLineEdit(this))
    , password_(new QLineEdit(this))
    , visibility_(makeIconButton({}, QStringLiteral("Show password"), this))
    , error_(new QLabel(this))
    , button_(new BusyButton(QStringLiteral("tonal"), QStringLiteral("Login && Get Token"), {}, this))
{
    setObjectName(QStringLiteral("loginCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // A placeholder goes as soon as something is typed; the labels stay.
    login_->setObjectName(QStringLiteral("loginField"));
    login_->setPlaceholderText(QStringLiteral("Email or Mobile"));
    login_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    login_->addAction(icons::make(Icon::person), QLineEdit::LeadingPosition);
    column->addWidget(labelledField(QStringLiteral("Email or Mobile"), login_));

    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setPlaceholderText(QStringLiteral("Password"));
    password_->addAction(icons::make(Icon::lock), QLineEdit::LeadingPosition);
    visibility_->setObjectName(QStringLiteral("visibilityButton"));
    column->addWidget(labelledField(QStringLiteral("Password"), password_, visibility_));

    error_->setObjectName(QStringLiteral("loginError"));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(error_, 13);
    theme::setTextColor(error_, theme::error);
    // The error line stays hidden until setError gives it a value, so it takes no room in the
    // column.
    error_->hide();
    column->addWidget(error_);

    button_->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(button_);

    // The login field's Enter moves on; the password's Enter logs in.
    connect(login_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
    // Enter in the password field emits the same loginRequested signal as a click on the button.
    connect(password_, &QLineEdit::returnPressed, this, &LoginCard::loginRequested);
    connect(button_, &QPushButton::clicked, this, &LoginCard::loginRequested);
    // A click only emits visibilityToggled. The echo mode stays as it is until whoever listens
    // calls setPasswordHidden.
    connect(visibility_, &QToolButton::clicked, this, &LoginCard::visibilityToggled);
    // Sets the echo mode, icon, tooltip and property together, so they agree from the first paint.
    setPasswordHidden(true);
}

void LoginCard::setPasswordHidden(bool hidden)
{
    password_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // Crossed eye while hidden, open eye while shown.
    visibility_->setIcon(icons::make(hidden ? Icon::visibilityOff : Icon::visibility));
    visibility_->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    // Makes the current state readable from outside the card as a dynamic property.
    visibility_->setProperty("passwordHidden", hidden);
}

void LoginCard::setLoggingIn(bool loggingIn)
{
    // The button is made busy and disabled together, so a second click cannot send a second login
    // while one is running.
    button_->setBusy(loggingIn);
    button_->setEnabled(!loggingIn);
}

// With std::nullopt the label is hidden and its text cleared. Any value is shown, and an empty
// string gives a visible empty line.
void LoginCard::setError(const std::optional<QString>& error)
{
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

} // namespace korvel
