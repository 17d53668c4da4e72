// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/glyph_masks.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvel {

GlyphMask renderGlyphMask(const QRawFont& font, quint32 glyph, int phase)
{
    GlyphMask mask;
    // Each phase moves the outline right by phase / kPhases of a pixel, so phase 2 shifts it 0.5
    // px and gets its own mask.
    const QPainterPath path = font.pathForGlyph(glyph).translated(phase / static_cast<double>(GlyphMask::kPhases), 0);
    // An outline with nothing to fill returns a mask of zero size and no coverage.
    if (path.isEmpty()) {
        return mask;
    }
    const QRectF bounds = path.boundingRect();
    // Floor of left and top and ceil of right and bottom give the smallest whole-pixel box; bounds
    // 0.25 to 6.75 give left 0, width 7.
    mask.left = static_cast<int>(std::floor(bounds.left()));
    mask.top = static_cast<int>(std::floor(bounds.top()));
    mask.width = static_cast<int>(std::ceil(bounds.right())) - mask.left;
    mask.height = static_cast<int>(std::ceil(bounds.bottom())) - mask.top;
    if (mask.width <= 0 || mask.height <= 0) {
        return GlyphMask{};
    }
    QImage image(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
    // Uncovered pixels stay at alpha 0, so each pixel's alpha is its coverage.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-mask.left, -mask.top);
        painter.fillPath(path, Qt::black);
    }
    mask.coverage.resize(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height));
    for (int y = 0; y < mask.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < mask.width; ++x) {
            mask.coverage[static_cast<size_t>(y) * static_cast<size_t>(mask.width) + static_cast<size_t>(x)] =
                static_cast<std::uint8_t>(qAlpha(line[x]));
        }
    }
    return mask;
}

void GlyphMasks::trimWhenFull()
{
    // Every mask goes at once, so a reference returned by mask must not be used after this.
    if (masks_.size() >= kMaxMasks) {
        masks_.clear();
    }
}

const GlyphMask& GlyphMasks::mask(const QString& fontKey, quint32 glyph, const std::function<const QRawFont&()>& font,
                                  int phase)
{
    // The raw font is only asked for on a miss.
    const Key key{fontKey, glyph, phase};
    auto found = masks_.constFind(key);
    if (found != masks_.constEnd()) {
        return **found;
    }
    auto made = std::make_shared<const GlyphMask>(renderGlyphMask(font(), glyph, phase));
    // The mask lives on the heap behind its shared pointer, so the reference stays put while the
    // hash grows.
    return **masks_.insert(key, std::move(made));
}

} // namespace korvel
