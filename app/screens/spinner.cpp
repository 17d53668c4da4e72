// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/spinner.h"

#include <QPainter>
#include <QTimer>

namespace korvel {

Spinner::Spinner(int size, QColor color, QWidget* parent)
    : QWidget(parent)
    , color_(color)
    , timer_(new QTimer(this))
{
    setFixedSize(size, size);
    // A 40 ms tick with 12 degrees per tick turns the arc once every 30 ticks, that is 1.2
    // seconds.
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void Spinner::setColor(QColor color)
{
    color_ = color;
    update();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is an eighth of the width but at least 2: a 24px spinner gets a 3px pen. The box is
    // inset by the pen width so the round caps are not clipped.
    const int pen = qMax(2, width() / 8);
    painter.setPen(QPen(color_, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt arc angles are in sixteenths of a degree. A 270 degree arc leaves a 90 degree gap, and
    // the negated start angle moves it clockwise as angle_ grows.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*)
{
    // The timer runs only while the widget is shown, so hidden spinners cost no repaints.
    timer_->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    timer_->stop();
}

} // namespace korvel
