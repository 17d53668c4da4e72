// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvel {

// The connected account: name, e-mail, "Connected", and "Logout".
class LoggedInCard : public QWidget {
    Q_OBJECT
public:
    explicit LoggedInCard(QWidget* parent = nullptr);

    void setAccount(const QString& vendorName, const QString& vendorEmail);
    void setSaving(bool saving);

    QLabel* nameLabel() const { return name_; }
    QLabel* emailLabel() const { return email_; }
    QPushButton* logoutButton() const { return logout_; }

Q_SIGNALS:
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideEmail_();

    QLabel* name_;
    QLabel* email_;
    QPushButton* logout_;
    QString fullEmail_;
};

} // namespace korvel
