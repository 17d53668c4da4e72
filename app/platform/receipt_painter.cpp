// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/receipt_painter.h"

#include "app/base/app_exception.h"
#include "app/fonts/receipt_fonts.h"
#include "app/platform/glyph_masks.h"
#include "app/utils/text_shaper.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

namespace korvel {

using namespace receipt;

namespace {

// Glyphs reach a little below the line box that holds them, and antialiasing a pixel further.
constexpr int kRowsBelowLastLine = 16;
// What the crop keeps below the lowest printed row.
constexpr int kBlankRowsKept = 31;

std::mutex& paintLock()
{
    static std::mutex lock;
    return lock;
}

GlyphMasks& sharedMasks()
{
    static GlyphMasks masks;
    return masks;
}

// Which glyph each character of code page 1252 has in the two Courier Prime faces; the same at
// every size, so learnt once. Guarded by the paint lock.
std::array<quint32, 256>& knownGlyphs(Face face)
{
    static std::array<std::array<quint32, 256>, 2> glyphs = [] {
        std::array<std::array<quint32, 256>, 2> all{};
        for (auto& one : all) {
            one.fill(0xFFFFFFFF);
        }
        return all;
    }();
    return glyphs[face == Face::courierBold ? 1 : 0];
}

// A raw font of one face and size, made only when a glyph is not known yet: font engines belong
// to the thread that made them, the worker threads that paint come and go, and making one costs
// more than painting a whole receipt from known masks.
class FaceAtSize {
public:
    FaceAtSize(Face face, double pixelSize)
        : face_(face)
        , pixelSize_(pixelSize)
        , key_(QStringLiteral("%1@%2")
                   .arg(face == Face::courierBold ? u"courier-prime-bold" : u"courier-prime")
                   .arg(std::lround(pixelSize * 64)))
    {
    }

    const GlyphMask& mask(GlyphMasks& masks, QChar c)
    {
        const char16_t code = c.unicode();
        if (code < 256 && masks_[code] != nullptr) {
            return *masks_[code];
        }
        const quint32 glyph = glyphOf(c);
        const GlyphMask& mask = masks.mask(key_, glyph, [this]() -> const QRawFont& { return font(); });
        if (code < 256) {
            masks_[code] = &mask;
        }
        return mask;
    }

private:
    const QRawFont& font()
    {
        if (!font_) {
            const fonts::ReceiptFace file =
                face_ == Face::courierBold ? fonts::ReceiptFace::courierPrimeBold : fonts::ReceiptFace::courierPrime;
            font_.emplace(fonts::receiptFontData(file), pixelSize_, QFont::PreferNoHinting);
        }
        return *font_;
    }

    quint32 glyphOf(QChar c)
    {
        const char16_t code = c.unicode();
        std::array<quint32, 256>& known = knownGlyphs(face_);
        if (code < known.size() && known[code] != 0xFFFFFFFF) {
            return known[code];
        }
        quint32 glyph = 0;
        int count = 1;
        font().glyphIndexesForChars(&c, 1, &glyph, &count);
        if (code < known.size()) {
            known[code] = glyph;
        }
        return glyph;
    }

    Face face_;
    double pixelSize_;
    QString key_;
    std::optional<QRawFont> font_;
    std::array<const GlyphMask*, 256> masks_{}; // within one paint
};

class Canvas {
public:
    Canvas(std::uint8_t* bits, int width, int rows)
        : bits_(bits)
        , width_(width)
        , rows_(rows)
    {
    }

    // Darkens the pixels under a mask: black ink over what is there, by coverage.
    void blend(const GlyphMask& mask, int originX, int originY)
    {
        const int x0 = originX + mask.left;
        const int y0 = originY + mask.top;
        const int fromX = std::max(0, -x0);
        const int toX = std::min(mask.width, width_ - x0);
        const int fromY = std::max(0, -y0);
        const int toY = std::min(mask.height, rows_ - y0);
        for (int y = fromY; y < toY; ++y) {
            const std::uint8_t* cover = mask.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(mask.width);
            std::uint8_t* pixel =
                bits_ +
                (static_cast<size_t>(y0 + y) * static_cast<size_t>(width_) + static_cast<size_t>(x0 + fromX)) * 4;
            for (int x = fromX; x < toX; ++x, pixel += 4) {
                const unsigned a = cover[x];
                if (a == 0) {
                    continue;
                }
                const unsigned keep = 255 - a;
                pixel[0] = static_cast<std::uint8_t>((pixel[0] * keep + 127) / 255);
                pixel[1] = static_cast<std::uint8_t>((pixel[1] * keep + 127) / 255);
                pixel[2] = static_cast<std::uint8_t>((pixel[2] * keep + 127) / 255);
            }
        }
    }

private:
    std::uint8_t* bits_;
    int width_;
    int rows_;
};

class Painter {
public:
    Painter(PaintedReceipt& out, double scale)
        : canvas_(out.bgra.data(), out.width, out.rows)
        , image_(out.bgra.data(), out.width, out.rows, out.width * 4, QImage::Format_RGB32)
        , scale_(scale)
    {
    }

    void paint(const RuleRun& rule)
    {
        if (!painter_.isActive()) {
            painter_.begin(&image_);
            painter_.setRenderHint(QPainter::Antialiasing);
        }
        painter_.fillRect(QRectF(rule.x * scale_, rule.top * scale_, rule.width * scale_, rule.height * scale_),
                          Qt::black);
    }

    void paint(const TextRun& run)
    {
        if (run.shaped) {
            paintShaped(run);
            return;
        }
        FaceAtSize& face = faceFor(run.style);
        const double advance = run.style.charWidth();
        const int originY = static_cast<int>(std::lround(run.baseline * scale_));
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            const QChar c = run.text.at(i);
            if (c == u' ') {
                continue;
            }
            // Whole-pixel origins, as PDF renderers place glyphs at this size; a glyph then looks
            // the same wherever it stands, and one mask serves every place.
            const int originX = static_cast<int>(std::lround((run.x + static_cast<double>(i) * advance) * scale_));
            canvas_.blend(face.mask(sharedMasks(), c), originX, originY);
        }
    }

    // Shaped as the layout measured it, at print resolution; each glyph's mask is made from the
    // face that drew it.
    void paintShaped(const TextRun& run)
    {
        const ShapedLine line(run.text, run.style, scale_ * 72.0);
        const double left = run.x * scale_;
        const double baseline = run.baseline * scale_;
        for (const QGlyphRun& glyphs : line.glyphRuns()) {
            const QRawFont font = glyphs.rawFont();
            // Faces of one family may share a style name; the head table's checksum tells
            // the files apart.
            const QString key = QStringLiteral("%1 %2 %3 %4 %5@%6")
                                    .arg(font.familyName(), font.styleName())
                                    .arg(font.weight())
                                    .arg(static_cast<int>(font.style()))
                                    .arg(qHash(font.fontTable("head")))
                                    .arg(std::lround(font.pixelSize() * 64));
            const QList<quint32> indexes = glyphs.glyphIndexes();
            const QList<QPointF> positions = glyphs.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                const GlyphMask& mask =
                    sharedMasks().mask(key, indexes[i], [&font]() -> const QRawFont& { return font; });
                canvas_.blend(mask, static_cast<int>(std::lround(left + positions[i].x())),
                              static_cast<int>(std::lround(baseline + positions[i].y())));
            }
        }
    }

    void finish()
    {
        if (painter_.isActive()) {
            painter_.end();
        }
    }

private:
    FaceAtSize& faceFor(const TextStyle& style)
    {
        for (auto& [known, face] : faces_) {
            if (known == style) {
                return *face;
            }
        }
        faces_.emplace_back(style, std::make_unique<FaceAtSize>(style.face, style.size * scale_));
        return *faces_.back().second;
    }

    Canvas canvas_;
    QImage image_;
    QPainter painter_;
    double scale_;
    std::vector<std::pair<TextStyle, std::unique_ptr<FaceAtSize>>> faces_;
};

} // namespace

PaintedReceipt paintReceipt(const PageLayout& page, int dpi)
{
    const double scale = dpi / 72.0;
    PaintedReceipt out;
    out.width = static_cast<int>(std::lround(page.width * scale));
    out.pageHeight = static_cast<int>(std::lround(page.height * scale));
    if (out.width <= 0 || out.pageHeight <= 0) {
        throw AppException(
            QStringLiteral("The receipt page has no size (%1×%2 px)").arg(out.width).arg(out.pageHeight));
    }
    // A blank page still keeps width × 50 / 203 rows (at least 100), so that many are painted.
    const int blankRows = std::max(out.width * 50 / 203, 100);
    const int contentRows = static_cast<int>(std::ceil(std::min(page.contentBottom, page.height) * scale)) +
                            kRowsBelowLastLine + kBlankRowsKept;
    out.rows = std::clamp(std::max(contentRows, blankRows), 1, out.pageHeight);
    out.bgra.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows) * 4, 0xFF);

    const std::lock_guard<std::mutex> lock(paintLock());
    sharedMasks().trimWhenFull();
    Painter painter(out, scale);
    for (const PlacedBlock& block : page.blocks) {
        std::visit([&painter](const auto& b) { painter.paint(b); }, block);
    }
    painter.finish();
    return out;
}

printer::ChannelBytes takeTopRows(PaintedReceipt&& painted, int rows)
{
    printer::ChannelBytes bgra = std::move(painted.bgra);
    bgra.resize(static_cast<size_t>(painted.width) * static_cast<size_t>(std::clamp(rows, 0, painted.rows)) * 4);
    return bgra;
}

} // namespace korvel
