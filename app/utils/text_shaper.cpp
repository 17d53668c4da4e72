// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/text_shaper.h"

#include "app/fonts/receipt_fonts.h"

#include <QFont>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace korvel::receipt {
namespace {

// Fonts are sized by the device they are laid out for; a one-pixel image at the wanted
// resolution makes a point size come out as points × dpi / 72 pixels.
QImage deviceAt(double dpi)
{
    QImage device(1, 1, QImage::Format_Mono);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    return device;
}

QFont fontFor(const TextStyle& style)
{
    QFont font;
    font.setFamilies(fonts::receiptFamilies());
    font.setPointSizeF(style.size);
    font.setBold(style.face == Face::courierBold);
    // Outlines as drawn, unhinted, so widths scale with the size and match the painted glyphs.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

} // namespace

ShapedLine::ShapedLine(const QString& text, const TextStyle& style, double dpi)
    : dpi_(dpi)
{
    QImage device = deviceAt(dpi);
    QTextLayout layout(text, fontFor(style), &device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // A name in a right-to-left script reads from the right; left-aligned all the same, as the
    // cell it stands in decides where the line goes.
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    widthPx_ = line.naturalTextWidth();
    const double baseline = line.y() + line.ascent();
    const double left = line.naturalTextRect().left();
    for (QGlyphRun run : line.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) {
            p -= QPointF(left, baseline);
        }
        run.setPositions(positions);
        runs_.append(run);
    }
}

} // namespace korvel::receipt
