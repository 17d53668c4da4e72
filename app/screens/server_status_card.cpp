// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/server_status_card.h"

#include "app/models/cashier_text.h"
#include "app/screens/failure_view.h"
#include "app/screens/icons.h"
#include "app/screens/screen_context.h"
#include "app/screens/theme.h"
#include "app/screens/url_row.h"
#include "app/services/service_manager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

// Builds the card once: a row with the dot, the status text and the single start/restart button,
// then the failure view, a divider and the two URL rows. The text, colours and URLs are all filled
// in by refresh.
ServerStatusCard::ServerStatusCard(ServiceManager& manager, MessageBar& messages, QWidget* parent)
    : QWidget(parent)
    , manager_(manager)
{
    // The outer layout has zero margins so the themed card fills the widget; the inner column's
    // margins give the padding.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = theme::makeCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 12, 14);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    dot_ = new QLabel(card);
    dot_->setObjectName(QStringLiteral("statusDot"));
    dot_->setFixedSize(12, 12);
    row->addWidget(dot_);
    status_ = new QLabel(card);
    status_->setObjectName(QStringLiteral("statusText"));
    theme::setPointSize(status_, 16, true);
    // A stretch factor of 1 gives the status text all spare width, which keeps the button at the
    // right end of the row.
    row->addWidget(status_, 1);
    button_ = new QPushButton(card);
    button_->setObjectName(QStringLiteral("startButton"));
    button_->setProperty("kind", QStringLiteral("text"));
    button_->setCursor(Qt::PointingHandCursor);
    row->addWidget(button_);
    column->addLayout(row);

    error_ = new FailureView(card);
    error_->setObjectName(QStringLiteral("statusError"));
    column->addWidget(error_);

    divider_ = new QFrame(card);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setStyleSheet(QStringLiteral("color: #E1E3EA;"));
    column->addWidget(divider_);
    endpoint_ = new UrlRow(QStringLiteral("Endpoint"), messages, card);
    endpoint_->setObjectName(QStringLiteral("endpointRow"));
    column->addWidget(endpoint_);
    health_ = new UrlRow(QStringLiteral("Health"), messages, card);
    health_->setObjectName(QStringLiteral("healthRow"));
    column->addWidget(health_);

    // Start and Restart do the same: stop the server if there is one, then start it again.
    connect(button_, &QPushButton::clicked, this,
            [this] { detach(manager_.restartService(), QStringLiteral("Restarting the service")); });
    // Nothing in this class connects to the manager's changes, so this first call shows the state
    // at construction and refresh must be called again for the card to follow later starts, stops
    // or failures.
    refresh();
}

// Every widget is set from the manager's current state rather than toggled, so refresh can be
// called any number of times in a row with the same result.
void ServerStatusCard::refresh()
{
    const bool running = manager_.isRunning();
    // A 6px radius on the 12x12 label makes the dot a circle.
    dot_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 6px;").arg(theme::css(running ? theme::green : theme::red)));
    status_->setText(running ? QStringLiteral("Service Running") : QStringLiteral("Service Stopped"));
    button_->setText(running ? QStringLiteral("Restart") : QStringLiteral("Start"));
    button_->setIcon(icons::make(running ? Icon::refresh : Icon::playArrow, theme::primary));

    const auto& error = manager_.errorMessage();
    // The error is shown independently of the running state, so a running service that still
    // reports an error message shows both.
    error_->setVisible(error.has_value());
    if (error) {
        // The view gets the shop's wording, built from the message and the current port, with the
        // raw message kept as the technical text.
        error_->setFailure(serviceProblemText(*error, manager_.port()), *error);
    }

    const auto& ip = manager_.localIp();
    // The URLs need both a running service and a known local address; running without an address
    // hides the divider and both rows.
    const bool showUrls = running && ip.has_value();
    divider_->setVisible(showUrls);
    endpoint_->setVisible(showUrls);
    health_->setVisible(showUrls);
    if (showUrls) {
        const QString base = QStringLiteral("http://") + *ip + QLatin1Char(':') + QString::number(manager_.port());
        endpoint_->setUrl(base + QStringLiteral("/print"));
        health_->setUrl(base + QStringLiteral("/health"));
    }
}

} // namespace korvel
