// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel::receipt {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double mmToPoints(double mm)
{
    return mm * kPointsPerMm;
}

// The page is at least this tall, and taller when the content needs it: the printer bridge crops
// below the last printed row, so a long page costs nothing on paper.
inline constexpr double kPageHeight = mmToPoints(600);
// The tallest page a PDF can hold (200 inches), and so the longest receipt that prints.
inline constexpr double kMaxPageHeight = 14400;
inline constexpr double kMarginTop = mmToPoints(2);
inline constexpr double kMarginBottom = mmToPoints(2);
inline constexpr double kMarginLeft = mmToPoints(4);
inline constexpr double kMarginRight = mmToPoints(8);
inline constexpr double kRuleThickness = 1;

// The two standard Courier faces every PDF renderer carries, so nothing is embedded.
enum class Face { courier, courierBold };

// Metrics of Courier and Courier-Bold as a fraction of the font size. Every glyph advances 600
// units of 1000, which makes text width a matter of counting characters. The line box is the
// one common PDF layout engines give the standard Courier (ascent 0.910, descent 0.220): the
// bare Type 1 ascender and descender (0.629, 0.157) leave no leading, and on a receipt the
// descenders then touch the rule below.
inline constexpr double kAdvance = 0.6;
inline constexpr double kAscender = 0.910;
inline constexpr double kDescender = 0.220;

struct TextStyle {
    Face face = Face::courier;
    double size = 7.65;

    constexpr double charWidth() const { return size * kAdvance; }
    constexpr double lineHeight() const { return size * (kAscender + kDescender); }
    constexpr double ascent() const { return size * kAscender; }

    friend constexpr bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Every size is a base size scaled by 0.85, which suits the narrow thermal head.
namespace style {
inline constexpr TextStyle heading{Face::courierBold, 11.9};
inline constexpr TextStyle title{Face::courierBold, 9.35};
inline constexpr TextStyle welcome{Face::courier, 8.5};
inline constexpr TextStyle body{Face::courier, 7.65};
inline constexpr TextStyle bodyBold{Face::courierBold, 7.65};
inline constexpr TextStyle small{Face::courier, 6.8};
} // namespace style

} // namespace korvel::receipt
