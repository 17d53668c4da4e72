// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/glyph_icon_engine.h"

#include <QPainter>
#include <QPixmap>

namespace korvel {

GlyphIconEngine::GlyphIconEngine(QString family, char16_t codepoint, QColor color)
    : family_(std::move(family))
    , codepoint_(codepoint)
    , color_(std::move(color))
{
}

void GlyphIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    // The icons are drawn on a square em; a non-square rect gets the glyph centred in it.
    const int side = qMin(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    QFont font(family_);
    font.setPixelSize(side);
    // Hinting snaps the strokes to a pixel grid the icons were not drawn for, and makes the
    // same icon look different at 1x and 2x.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    QColor color = color_;
    if (mode == QIcon::Disabled) {
        color.setAlphaF(color.alphaF() * 0.38);
    }
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(color);
    QRect square(0, 0, side, side);
    square.moveCenter(rect.center());
    painter->drawText(square, Qt::AlignCenter, QString(QChar(codepoint_)));
    painter->restore();
}

QSize GlyphIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    return size;
}

QPixmap GlyphIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap GlyphIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // QIcon asks for the size in device pixels already; the glyph is drawn at exactly that many.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    if (size.isEmpty()) {
        return pixmap;
    }
    {
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QIconEngine* GlyphIconEngine::clone() const
{
    return new GlyphIconEngine(family_, codepoint_, color_);
}

QString GlyphIconEngine::key() const
{
    return QStringLiteral("korvel-glyph");
}

} // namespace korvel
