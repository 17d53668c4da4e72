// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvel {

// How much of each pixel a glyph covers at print size, relative to its origin on the baseline.
struct GlyphMask {
    // A glyph is filled at this many offsets across a pixel (its phases).
    static constexpr int kPhases = 4;
    int left = 0;
    int top = 0; // negative above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width × height, rows top to bottom, 255 = fully covered
};

// Masks made by filling each glyph's outline with Qt's raster engine, not by the platform's
// glyph rasteriser, so the pixels do not depend on the operating system's font rendering. Each
// glyph is filled once per font and size; a receipt then costs copies, not fills. Not
// thread-safe: the painter holds one lock around its use.
class GlyphMasks {
public:
    // fontKey names the face and size, phase the offset of the origin in fractions of a pixel;
    // the raw font is asked for only when the mask is not known yet. The mask stays where it is until trimWhenFull.
    const GlyphMask& mask(const QString& fontKey, quint32 glyph, const std::function<const QRawFont&()>& font,
                          int phase = 0);

    // Receipts in large scripts could otherwise collect masks without end: called between
    // paints, it forgets them all once there are too many.
    void trimWhenFull();
    static constexpr qsizetype kMaxMasks = 20000;

private:
    struct Key {
        QString font;
        quint32 glyph;
        int phase;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.font, key.glyph, key.phase);
        }
    };
    QHash<Key, std::shared_ptr<const GlyphMask>> masks_;
};

// Fills a glyph's outline, moved right by phase / kPhases of a pixel, into a coverage mask.
GlyphMask renderGlyphMask(const QRawFont& font, quint32 glyph, int phase = 0);

} // namespace korvel
