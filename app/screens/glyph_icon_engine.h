// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QIconEngine>

namespace korvel {

// Paints one glyph of an icon font, so an icon is drawn at whatever size and pixel density it
// is shown at instead of being scaled from a bitmap. The disabled mode is the same glyph, faded.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString family, char16_t codepoint, QColor color);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QString family_;
    char16_t codepoint_;
    QColor color_;
};

} // namespace korvel
