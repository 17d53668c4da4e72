// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/receipt_style.h"

#include <QGlyphRun>
#include <QList>
#include <QString>

namespace korvel::receipt {

// One line of text the standard fonts cannot encode (Greek, Cyrillic, Arabic, Hebrew, Indic,
// CJK, Latin beyond code page 1252), shaped as it will be drawn: with the Noto faces compiled
// into the program, then the system's fonts (CJK). Right-to-left
// text is put in visual order. Positions are in pixels at the given resolution, from the
// line's left edge, the baseline at y = 0. Needs a QGuiApplication; any thread.
class ShapedLine {
public:
    ShapedLine(const QString& text, const TextStyle& style, double dpi);

    // Points at 72 per inch, whatever the resolution the line was shaped at.
    double width() const { return widthPx_ * 72.0 / dpi_; }
    const QList<QGlyphRun>& glyphRuns() const { return runs_; }

private:
    double dpi_;
    double widthPx_ = 0;
    QList<QGlyphRun> runs_;
};

// Widths for wrapping are measured at print resolution, so they match what is painted.
inline constexpr double kShapingDpi = 203;

} // namespace korvel::receipt
