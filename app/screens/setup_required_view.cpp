// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/setup_required_view.h"

#include "app/screens/icons.h"
#include "app/screens/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {

SetupRequiredView::SetupRequiredView(QWidget* parent)
    : QWidget(parent)
    , button_(new QPushButton(icons::make(Icon::settings, Qt::white), QStringLiteral("Go to Settings && Login"), this))
{
    setObjectName(QStringLiteral("setupRequiredView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    // This stretch and the equal one after the button keep the icon, title, text and button
    // centred vertically whatever the view's height.
    column->addStretch(1);
    column->addWidget(theme::iconLabel(icons::make(Icon::lock, theme::primary), 80, this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Login Required"), this);
    title->setObjectName(QStringLiteral("setupTitle"));
    title->setAlignment(Qt::AlignCenter);
    theme::setPointSize(title, 22, true);
    column->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Login to your billing account to activate the print service."), this);
    text->setObjectName(QStringLiteral("setupText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    theme::setPointSize(text, 14);
    column->addWidget(text);
    button_->setObjectName(QStringLiteral("setupButton"));
    button_->setProperty("kind", QStringLiteral("filled"));
    button_->setCursor(Qt::PointingHandCursor);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The view does not navigate by itself; the click only becomes the goToSettings signal, which
    // its owner must connect.
    connect(button_, &QPushButton::clicked, this, &SetupRequiredView::goToSettings);
}

} // namespace korvel
