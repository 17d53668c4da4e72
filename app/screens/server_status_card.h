// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace korvel {

class FailureView;
class MessageBar;
class ServiceManager;
class UrlRow;

// Whether the service runs, why not, and the two URLs the web application calls.
class ServerStatusCard : public QWidget {
    Q_OBJECT
public:
    ServerStatusCard(ServiceManager& manager, MessageBar& messages, QWidget* parent = nullptr);

    void refresh();

    QPushButton* startButton() const { return button_; }
    // Why the service is not running, in the shop's words, the technical text one click away.
    FailureView* errorView() const { return error_; }

private:
    ServiceManager& manager_;
    QLabel* dot_;
    QLabel* status_;
    QPushButton* button_;
    FailureView* error_;
    QFrame* divider_;
    UrlRow* endpoint_;
    UrlRow* health_;
};

} // namespace korvel
