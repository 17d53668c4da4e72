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

// Where a glyph's origin falls across the line: a whole pixel and the quarter of a pixel past
// it. PDF renderers place glyphs as finely, and a glyph snapped to whole pixels lands up to half
// a pixel off, which flips pixels along its edges when the raster is thresholded for printing.
constexpr int kPhases = GlyphMask::kPhases;
struct Across {
    int pixel;
    int phase;
};
Across across(double x)
{
    const double pixel = std::floor(x);
    const auto phase = static_cast<int>(std::lround((x - pixel) * kPhases));
    return phase == kPhases ? Across{static_cast<int>(pixel) + 1, 0} : Across{static_cast<int>(pixel), phase};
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

    const GlyphMask& mask(GlyphMasks& masks, QChar c, int phase)
    {
        const char16_t code = c.unicode();
        if (code < 256 && masks_[phase][code] != nullptr) {
            return *masks_[phase][code];
        }
        const quint32 glyph = glyphOf(c);
        const GlyphMask& mask = masks.mask(
            key_, glyph, [this]() -> const QRawFont& { return font(); }, phase);
        if (code < 256) {
            masks_[phase][code] = &mask;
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
    std::array<std::array<const GlyphMask*, 256>, kPhases> masks_{}; // per phase, within one paint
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
    Painter(PaintedReceipt& out, double scale, double scaleX, double scaleY)
        : canvas_(out.bgra.data(), out.width, out.rows)
        , image_(out.bgra.data(), out.width, out.rows, out.width * 4, QImage::Format_RGB32)
        , scale_(scale)
        , scaleX_(scaleX)
        , scaleY_(scaleY)
    {
    }

    void paint(const RuleRun& rule)
    {
        if (!painter_.isActive()) {
            painter_.begin(&image_);
            painter_.setRenderHint(QPainter::Antialiasing);
        }
        painter_.fillRect(QRectF(rule.x * scaleX_, rule.top * scaleY_, rule.width * scaleX_, rule.height * scaleY_),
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
        const int originY = static_cast<int>(std::lround(run.baseline * scaleY_));
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            const QChar c = run.text.at(i);
            if (c == u' ') {
                continue;
            }
            const Across at = across((run.x + static_cast<double>(i) * advance) * scaleX_);
            canvas_.blend(face.mask(sharedMasks(), c, at.phase), at.pixel, originY);
        }
    }

    // Shaped as the layout measured it, at print resolution; each glyph's mask is made from the
    // face that drew it.
    void paintShaped(const TextRun& run)
    {
        const ShapedLine line(run.text, run.style, scale_ * 72.0);
        const double left = run.x * scaleX_;
        const double baseline = run.baseline * scaleY_;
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
                const Across at = across(left + positions[i].x());
                const GlyphMask& mask = sharedMasks().mask(
                    key, indexes[i], [&font]() -> const QRawFont& { return font; }, at.phase);
                canvas_.blend(mask, at.pixel, static_cast<int>(std::lround(baseline + positions[i].y())));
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
    double scale_;  // glyph size
    double scaleX_; // placement: the page's whole-pixel width and height over its size in points
    double scaleY_;
    std::vector<std::pair<TextStyle, std::unique_ptr<FaceAtSize>>> faces_;
};

} // namespace

PaintedReceipt paintReceipt(const PageLayout& page, int dpi)
{
    const double scale = dpi / 72.0;
    PaintedReceipt out;
    out.width = static_cast<int>(std::lround(page.width * scale));
    const int pageRows = static_cast<int>(std::lround(page.height * scale));
    out.pageHeight = pageRows;
    if (out.width <= 0 || out.pageHeight <= 0) {
        throw AppException(
            QStringLiteral("The receipt page has no size (%1×%2 px)").arg(out.width).arg(out.pageHeight));
    }
    // A blank page still keeps its rows, so that many are painted.
    const int blankRows = blankPageRows(out.width);
    const int contentRows = static_cast<int>(std::ceil(std::min(page.contentBottom, page.height) * scale)) +
                            kRowsBelowLastLine + 1 + kBlankRowsBelowInk;
    // A page grown to its content ends just below it, closer than the crop's blank rows: its
    // raster is as tall as the crop keeps, so a long receipt ends like a short one.
    out.pageHeight = std::max(out.pageHeight, contentRows);
    out.rows = std::clamp(std::max(contentRows, blankRows), 1, out.pageHeight);
    out.bgra.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows) * 4, 0xFF);

    const std::lock_guard<std::mutex> lock(paintLock());
    sharedMasks().trimWhenFull();
    // A page's size in points rarely makes a whole number of pixels; rasterised, it is stretched
    // to the whole pixels of its bitmap, so places on it are too. Glyphs keep the resolution's
    // size: the stretch is below half a pixel across the page.
    Painter painter(out, scale, out.width / page.width, pageRows / page.height);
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
