// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/icon_view.h"

#include <QPainter>

namespace korvel {

IconView::IconView(QIcon icon, int size, QWidget* parent)
    : QWidget(parent)
    , icon_(std::move(icon))
{
    // The size is fixed in both directions, so no layout can stretch the square the icon is
    // painted into.
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconView::setIcon(const QIcon& icon)
{
    icon_ = icon;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Disabled mode gives a disabled view the icon's greyed form.
    icon_.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

} // namespace korvel
