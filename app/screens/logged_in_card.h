// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvel {

// The connected account: name, e-mail, "Connected", where its token is kept, and "Logout".
class LoggedInCard : public QWidget {
    Q_OBJECT
public:
    explicit LoggedInCard(QWidget* parent = nullptr);

    void setAccount(const QString& vendorName, const QString& vendorEmail);
    void setSaving(bool saving);
    // Where the access token is kept ("in the desktop keyring (Secret Service)").
    void setTokenPlace(const QString& place);

    QLabel* nameLabel() const { return name_; }
    QLabel* emailLabel() const { return email_; }
    QLabel* tokenPlaceLabel() const { return tokenPlace_; }
    QPushButton* logoutButton() const { return logout_; }

Q_SIGNALS:
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideEmail_();

    QLabel* name_;
    QLabel* email_;
    QLabel* tokenPlace_;
    QPushButton* logout_;
    QString fullEmail_;
};

} // namespace korvel
