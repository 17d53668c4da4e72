// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class QToolButton;

namespace korvel {

class ElidedLabel;

// The connected account: name, e-mail, "Connected", where its token is kept, and "Logout".
class LoggedInCard : public QWidget {
    Q_OBJECT
public:
    explicit LoggedInCard(QWidget* parent = nullptr);

    void setAccount(const QString& vendorName, const QString& vendorEmail);
    void setSaving(bool saving);
    // Where the access token is kept, as the vault says it ("in the desktop keyring (Secret
    // Service)"); shown in plain words, a file's path only when asked for.
    void setTokenPlace(const QString& place);
    // The plain-words sentence for a vault's place.
    static QString tokenPlaceWords(const QString& place);

    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* emailLabel() const { return email_; }
    QLabel* tokenPlaceLabel() const { return tokenPlace_; }
    QToolButton* tokenWhereButton() const { return where_; }
    QPushButton* logoutButton() const { return logout_; }

Q_SIGNALS:
    void logoutRequested();

private:
    ElidedLabel* name_;
    ElidedLabel* email_;
    QLabel* tokenPlace_;
    QToolButton* where_;
    QPushButton* logout_;
    QString place_;
};

} // namespace korvel
