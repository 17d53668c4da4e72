// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/logged_in_card.h"

#include "app/screens/elided_label.h"
#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvel {

LoggedInCard::LoggedInCard(QWidget* parent)
    : QWidget(parent)
    , name_(new ElidedLabel(this))
    , email_(new ElidedLabel(this))
    , tokenPlace_(new QLabel(this))
    , where_(new QToolButton(this))
    , logout_(new QPushButton(QStringLiteral("Logout"), this))
{
    setObjectName(QStringLiteral("loggedInCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    // A faint wash of the theme's green, at 0.08 alpha, behind the whole card.
    setStyleSheet(QStringLiteral("#loggedInCard { background: %1; border-radius: 12px; }")
                      .arg(theme::cssAlpha(theme::green, 0.08)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    auto* avatar = new QWidget(this);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setAttribute(Qt::WA_StyledBackground, true);
    // A 40 by 40 square with a 20px radius draws a circle.
    avatar->setFixedSize(40, 40);
    avatar->setStyleSheet(
        QStringLiteral("#avatar { background: %1; border-radius: 20px; }").arg(theme::css(theme::primaryContainer)));
    auto* avatarIcon = new QHBoxLayout(avatar);
    avatarIcon->setContentsMargins(0, 0, 0, 0);
    // The store icon is centred in the circle at 22 pixels.
    avatarIcon->addWidget(theme::iconLabel(icons::make(Icon::store, theme::primary), 22, avatar), 0, Qt::AlignCenter);
    row->addWidget(avatar);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    name_->setObjectName(QStringLiteral("vendorName"));
    theme::setPointSize(name_, 15, true);
    column->addWidget(name_);
    email_->setObjectName(QStringLiteral("vendorEmail"));
    theme::setPointSize(email_, 12);
    column->addWidget(email_);
    auto* connected = new QLabel(QStringLiteral("Connected"), this);
    connected->setObjectName(QStringLiteral("connected"));
    theme::setPointSize(connected, 12);
    theme::setTextColor(connected, theme::green);
    column->addWidget(connected);
    tokenPlace_->setObjectName(QStringLiteral("tokenPlace"));
    // The text wraps because, once the person asks where, it can be the full place description.
    tokenPlace_->setWordWrap(true);
    tokenPlace_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(tokenPlace_, 12);
    theme::setTextColor(tokenPlace_, theme::grey);
    auto* placeRow = new QHBoxLayout;
    placeRow->setSpacing(4);
    placeRow->addWidget(tokenPlace_, 1);
    where_->setObjectName(QStringLiteral("tokenWhereButton"));
    where_->setText(QStringLiteral("Where?"));
    where_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Checkable, so the same button toggles between showing the place itself and the plain
    // wording.
    where_->setCheckable(true);
    where_->setCursor(Qt::PointingHandCursor);
    where_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; padding: 2px 8px; }")
                              .arg(theme::css(theme::primary)));
    // Top-aligned, so the button stays beside the first line when the place text wraps.
    placeRow->addWidget(where_, 0, Qt::AlignTop);
    column->addLayout(placeRow);
    // Stretch 1 gives the text column the width left between the avatar and Logout.
    row->addLayout(column, 1);
    logout_->setObjectName(QStringLiteral("logoutButton"));
    logout_->setProperty("kind", QStringLiteral("text"));
    logout_->setCursor(Qt::PointingHandCursor);
    row->addWidget(logout_);
    connect(logout_, &QPushButton::clicked, this, &LoggedInCard::logoutRequested);
    // Toggling re-renders from the stored place_; before any setTokenPlace call, place_ is empty
    // and the line stays hidden.
    connect(where_, &QToolButton::toggled, this, [this] { setTokenPlace(place_); });
}

void LoggedInCard::setAccount(const QString& vendorName, const QString& vendorEmail)
{
    name_->setFullText(vendorName);
    // An empty name or email hides its line rather than leaving a blank gap.
    name_->setVisible(!vendorName.isEmpty());
    email_->setFullText(vendorEmail);
    email_->setVisible(!vendorEmail.isEmpty());
}

QString LoggedInCard::tokenPlaceWords(const QString& place)
{
    // Matched by substring, in this order, on the description of where the login is kept; the
    // first hit decides the wording.
    if (place.contains(QLatin1String("keyring"))) {
        return QStringLiteral("Your login is kept safe in this computer's keyring.");
    }
    if (place.contains(QLatin1String("encrypted for your Windows account"))) {
        return QStringLiteral("Your login is kept encrypted, so only your Windows account can use it.");
    }
    if (place.contains(QLatin1String("readable only by you"))) {
        return QStringLiteral("Your login is kept in a private file that only your account can read.");
    }
    if (place.contains(QLatin1String("in memory only"))) {
        return QStringLiteral("Your login is kept in memory only: log in again after a restart.");
    }
    if (place.contains(QLatin1String("clear text"))) {
        return QStringLiteral("Your login is kept unprotected in the settings file.");
    }
    // Any other description is kept as it is: "in a vault" gives "Your login is kept in a vault.".
    return QStringLiteral("Your login is kept ") + place + QLatin1Char('.');
}

void LoggedInCard::setTokenPlace(const QString& place)
{
    place_ = place;
    // An empty place hides the line, and it hides Where? as well, because an empty place cannot
    // name a file.
    tokenPlace_->setVisible(!place.isEmpty());
    // Only a file has a place worth asking for; the vault's own words name it.
    const bool hasFile = place.contains(QLatin1String("readable only by you"));
    where_->setVisible(hasFile);
    // When checked, the button reads Hide and the label shows the raw description after "Kept ";
    // when unchecked, it shows the plain wording.
    where_->setText(where_->isChecked() ? QStringLiteral("Hide") : QStringLiteral("Where?"));
    // For a place that is not a file, a button still checked from an earlier place changes
    // nothing, and the plain wording is shown.
    tokenPlace_->setText(hasFile && where_->isChecked() ? QStringLiteral("Kept ") + place : tokenPlaceWords(place));
}

void LoggedInCard::setSaving(bool saving)
{
    // Only Logout is disabled while saving; the Where? toggle keeps working.
    logout_->setEnabled(!saving);
}

} // namespace korvel
