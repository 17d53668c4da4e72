// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/setup_required_view.h"

#include "app/screens/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {
namespace {

// A padlock drawn in the primary colour; the standard icon sets have none.
QPixmap lockPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 8.0;
    painter.setPen(QPen(theme::primary, unit * 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(unit * 2.2, unit * 0.8, unit * 3.6, unit * 4.4), 0, 180 * 16);
    painter.drawLine(QPointF(unit * 2.2, unit * 3.0), QPointF(unit * 2.2, unit * 3.8));
    painter.drawLine(QPointF(unit * 5.8, unit * 3.0), QPointF(unit * 5.8, unit * 3.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::primary);
    painter.drawRoundedRect(QRectF(unit * 1.4, unit * 3.6, unit * 5.2, unit * 3.8), unit * 0.6, unit * 0.6);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(unit * 4, unit * 5.3), unit * 0.5, unit * 0.5);
    return pixmap;
}

} // namespace

SetupRequiredView::SetupRequiredView(QWidget* parent)
    : QWidget(parent)
    , button_(new QPushButton(theme::standardIcon(QStyle::SP_FileDialogContentsView),
                              QStringLiteral("Go to Settings && Login"), this))
{
    setObjectName(QStringLiteral("setupRequiredView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    column->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(lockPixmap(80));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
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
    button_->setMinimumHeight(44);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(button_, &QPushButton::clicked, this, &SetupRequiredView::goToSettings);
}

} // namespace korvel
