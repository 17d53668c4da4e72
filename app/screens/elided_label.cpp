// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/elided_label.h"

namespace korvel {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setToolTip(text);
    elide_();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A few letters and the ellipsis: the label gives way before anything beside it.
    return {fontMetrics().horizontalAdvance(QStringLiteral("Mmm…")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide_();
}

void ElidedLabel::elide_()
{
    const QMargins margins = contentsMargins();
    const int room = width() - margins.left() - margins.right();
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, room)));
}

} // namespace korvel
