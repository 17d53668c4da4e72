// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/pdf_faces.h"

#include "app/fonts/receipt_fonts.h"
#include "app/utils/text_shaper.h"
#include "app/utils/win_ansi.h"

#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <vector>

namespace korvel::receipt {
namespace {

// Splits text at grapheme boundaries so that a base character and its combining marks stay
// together and go to one face. The loop ends when no boundary is left, so empty text gives an
// empty list.
QStringList clusters(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        out.append(text.sliced(start, end - start));
        start = end;
    }
    return out;
}

// One embeddable face and what it covers, read on first use.
struct Coverage {
    QString file;
    // The face is loaded on the first covers() call, so a face that no cluster ever reaches is
    // never read.
    std::optional<QRawFont> raw;

    // A cluster counts as covered only when every one of its code points is in this face, so a
    // letter and its marks are never split across faces.
    bool covers(const QString& cluster)
    {
        if (!raw) {
            raw.emplace(file, 12, QFont::PreferNoHinting);
        }
        for (const char32_t c : cluster.toUcs4()) {
            if (!raw->supportsCharacter(c)) {
                return false;
            }
        }
        return true;
    }
};

// A stretch of neighbouring clusters that share one face, written with a single TextOut call.
struct Piece {
    QString text;
    QString file; // empty: the standard Courier
};

} // namespace

PdfFaces::PdfFaces(HPDF_Doc doc, HPDF_Font courier, HPDF_Font courierBold)
    : doc_(doc)
    , courier_(courier)
    , courierBold_(courierBold)
{
}

// Caches one HPDF_Font per file, including a null result when loading fails, so a failed file is
// not tried again and write() falls back to Courier with WinAnsi bytes.
HPDF_Font PdfFaces::fontFor(const QString& file)
{
    const auto known = fonts_.find(file);
    if (known != fonts_.end()) {
        return known->second;
    }
    // UTF encodings are enabled once, before the first TrueType face is asked for with the "UTF-8"
    // encoder.
    if (!utf8_) {
        HPDF_UseUTFEncodings(doc_);
        utf8_ = true;
    }
    const char* name = HPDF_LoadTTFontFromFile(doc_, file.toLocal8Bit().constData(), HPDF_TRUE);
    HPDF_Font font = name != nullptr ? HPDF_GetFont(doc_, name, "UTF-8") : nullptr;
    fonts_.emplace(file, font);
    return font;
}

// Builds a fresh coverage list for each call, so faces are read once per run. Bold runs search the
// bold files.
void PdfFaces::write(HPDF_Page page, double pageHeight, const TextRun& run)
{
    const bool bold = run.style.face == Face::courierBold;
    std::vector<Coverage> faces;
    for (const QString& file : fonts::embeddableFontFiles(bold)) {
        faces.push_back(Coverage{file, std::nullopt});
    }
    QStringList parts = clusters(run.text);
    // Clusters are reversed into visual order so the invisible pieces run left to right under the
    // outlines, which are drawn in visual order.
    if (run.text.isRightToLeft()) {
        std::reverse(parts.begin(), parts.end());
    }
    std::vector<Piece> pieces;
    for (const QString& cluster : parts) {
        QString file;
        QString text = cluster;
        // Clusters that Courier can encode keep an empty file name. Any other cluster goes to the
        // first face that covers it, or becomes "?" when no face does.
        if (!standardFontsEncode(cluster)) {
            const auto face =
                std::find_if(faces.begin(), faces.end(), [&cluster](Coverage& f) { return f.covers(cluster); });
            if (face != faces.end()) {
                file = face->file;
            } else {
                text = QStringLiteral("?");
            }
        }
        // Consecutive clusters in the same face are merged, so a run that is all Courier stays one
        // piece.
        if (!pieces.empty() && pieces.back().file == file) {
            pieces.back().text += text;
        } else {
            pieces.push_back(Piece{text, file});
        }
    }
    // Each piece takes the share of the run's width the painted line gives it.
    std::vector<double> widths;
    double measured = 0;
    // Courier pieces are measured by counting characters. For example, 5 characters at size 7.65
    // give 5 × 4.59 = 22.95 points. Other pieces are shaped at print resolution, as the painter
    // does.
    for (const Piece& piece : pieces) {
        const double width = piece.file.isEmpty() ? static_cast<double>(piece.text.size()) * run.style.charWidth()
                                                  : ShapedLine(piece.text, run.style, kShapingDpi).width();
        widths.push_back(width);
        measured += width;
    }
    // Scales every piece so that together they span the painted width. For example, 50 points
    // measured against a run.width of 55 gives 1.1. When nothing was measured, the factor is 1.
    const double stretch = measured > 0 ? run.width / measured : 1;
    double x = run.x;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        // A missing file or a failed load both fall back to Courier with WinAnsi bytes.
        HPDF_Font font = piece.file.isEmpty() ? nullptr : fontFor(piece.file);
        const QByteArray bytes = font != nullptr ? piece.text.toUtf8() : toWinAnsi(piece.text);
        if (font == nullptr) {
            font = bold ? courierBold_ : courier_;
        }
        HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(run.style.size));
        HPDF_Page_SetTextRenderingMode(page, HPDF_INVISIBLE);
        const double natural = HPDF_Page_TextWidth(page, bytes.constData());
        const double wanted = widths[i] * stretch;
        // Sets the scaling as a percentage. For example, a natural width of 40 and a wanted width
        // of 44 give 110.
        HPDF_Page_SetHorizontalScalling(page, static_cast<HPDF_REAL>(natural > 0 ? 100 * wanted / natural : 100));
        HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(pageHeight - run.baseline),
                          bytes.constData());
        // Moves on by the wanted width, not the natural one, so the pieces sit side by side across
        // exactly run.width.
        x += wanted;
    }
    // Restores scaling and fill mode, because paintText goes on writing visible Courier runs in
    // the same text object.
    HPDF_Page_SetHorizontalScalling(page, 100);
    HPDF_Page_SetTextRenderingMode(page, HPDF_FILL);
}

// Turns every glyph outline into path operators, converting pixels at 203 dpi to points (203 px →
// 72 pt). y is flipped because PDF y grows upward from the page's bottom.
void PdfFaces::drawOutlines(HPDF_Page page, double pageHeight, const TextRun& run)
{
    // Shaped at print resolution, as the painter does, so the page shows what the printer got.
    const ShapedLine line(run.text, run.style, kShapingDpi);
    const double toPoints = 72.0 / kShapingDpi;
    const auto x = [&](double px) { return static_cast<HPDF_REAL>(run.x + px * toPoints); };
    const auto y = [&](double px) { return static_cast<HPDF_REAL>(pageHeight - run.baseline - px * toPoints); };
    bool any = false;
    for (const QGlyphRun& glyphs : line.glyphRuns()) {
        const QRawFont font = glyphs.rawFont();
        const QList<quint32> indexes = glyphs.glyphIndexes();
        const QList<QPointF> positions = glyphs.positions();
        // Indexes and positions are read in step, stopping at the shorter of the two lists.
        for (qsizetype g = 0; g < indexes.size() && g < positions.size(); ++g) {
            const QPainterPath path = font.pathForGlyph(indexes[g]).translated(positions[g]);
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                if (e.isMoveTo()) {
                    HPDF_Page_MoveTo(page, x(e.x), y(e.y));
                } else if (e.isLineTo()) {
                    HPDF_Page_LineTo(page, x(e.x), y(e.y));
                } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                    const QPainterPath::Element c2 = path.elementAt(i + 1);
                    const QPainterPath::Element end = path.elementAt(i + 2);
                    HPDF_Page_CurveTo(page, x(e.x), y(e.y), x(c2.x), y(c2.y), x(end.x), y(end.y));
                    i += 2;
                }
                any = true;
            }
        }
    }
    // A run with no outline elements issues no fill.
    if (any) {
        // Glyph outlines are drawn for the non-zero winding rule.
        HPDF_Page_Fill(page);
    }
}

} // namespace korvel::receipt
