// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/logged_in_card.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

LoggedInCard::LoggedInCard(QWidget* parent)
    : QWidget(parent)
    , name_(new QLabel(this))
    , email_(new QLabel(this))
    , tokenPlace_(new QLabel(this))
    , logout_(new QPushButton(QStringLiteral("Logout"), this))
{
    setObjectName(QStringLiteral("loggedInCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#loggedInCard { background: %1; border-radius: 12px; }")
                      .arg(theme::cssAlpha(theme::green, 0.08)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    auto* avatar = new QWidget(this);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setAttribute(Qt::WA_StyledBackground, true);
    avatar->setFixedSize(40, 40);
    avatar->setStyleSheet(
        QStringLiteral("#avatar { background: %1; border-radius: 20px; }").arg(theme::css(theme::primaryContainer)));
    auto* avatarIcon = new QHBoxLayout(avatar);
    avatarIcon->setContentsMargins(0, 0, 0, 0);
    avatarIcon->addWidget(theme::iconLabel(icons::make(Icon::store, theme::primary), 22, avatar), 0, Qt::AlignCenter);
    row->addWidget(avatar);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    name_->setObjectName(QStringLiteral("vendorName"));
    theme::setPointSize(name_, 15, true);
    column->addWidget(name_);
    email_->setObjectName(QStringLiteral("vendorEmail"));
    email_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    theme::setPointSize(email_, 12);
    column->addWidget(email_);
    auto* connected = new QLabel(QStringLiteral("Connected"), this);
    connected->setObjectName(QStringLiteral("connected"));
    theme::setPointSize(connected, 12);
    theme::setTextColor(connected, theme::green);
    column->addWidget(connected);
    tokenPlace_->setObjectName(QStringLiteral("tokenPlace"));
    tokenPlace_->setWordWrap(true);
    tokenPlace_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(tokenPlace_, 12);
    theme::setTextColor(tokenPlace_, theme::grey);
    column->addWidget(tokenPlace_);
    row->addLayout(column, 1);
    logout_->setObjectName(QStringLiteral("logoutButton"));
    logout_->setProperty("kind", QStringLiteral("text"));
    logout_->setCursor(Qt::PointingHandCursor);
    row->addWidget(logout_);
    connect(logout_, &QPushButton::clicked, this, &LoggedInCard::logoutRequested);
}

void LoggedInCard::setAccount(const QString& vendorName, const QString& vendorEmail)
{
    name_->setText(vendorName);
    name_->setVisible(!vendorName.isEmpty());
    fullEmail_ = vendorEmail;
    email_->setVisible(!vendorEmail.isEmpty());
    email_->setToolTip(vendorEmail);
    elideEmail_();
}

void LoggedInCard::setTokenPlace(const QString& place)
{
    tokenPlace_->setVisible(!place.isEmpty());
    tokenPlace_->setText(QStringLiteral("Access token kept ") + place);
}

void LoggedInCard::setSaving(bool saving)
{
    logout_->setEnabled(!saving);
}

void LoggedInCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideEmail_();
}

void LoggedInCard::elideEmail_()
{
    email_->setText(email_->fontMetrics().elidedText(fullEmail_, Qt::ElideRight, qMax(60, email_->width())));
}

} // namespace korvel
