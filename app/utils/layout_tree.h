// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/page_frame.h"
#include "app/utils/receipt_style.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace korvel::receipt {

enum class Align { left, center, right };

// What the receipt is made of, before anything has a position.
struct TextNode {
    QString text;
    TextStyle style;
    Align align = Align::left;
};

struct SpacerNode {
    double height = 0;
};

// A solid black line of kRuleThickness across the full content width.
struct RuleNode {};

// One cell of a row. Fixed and natural cells are laid out first; flex cells share what is left
// in proportion to their flex. A cell without text is an empty gap.
//
// A whole cell (an amount) never wraps: it takes at least its own width and at least minWidth
// (the widest figure of its column, so a column's figures line up) before the other cells
// share the rest, which keep room for the start of their text and wrap. When even that does
// not fit, the row's other cells take the whole row and the figure follows on a line of its
// own, at the right edge, made smaller only if it is wider than the row.
struct RowCell {
    enum class Sizing { fixed, natural, flex };
    Sizing sizing = Sizing::flex;
    double width = 0; // fixed cells only
    int flex = 1;     // flex cells only
    std::optional<TextNode> text;
    bool whole = false;
    double minWidth = 0; // whole cells only

    static RowCell gap(double width) { return {Sizing::fixed, width, 0, std::nullopt}; }
    static RowCell natural(TextNode text) { return {Sizing::natural, 0, 0, std::move(text)}; }
    static RowCell flexible(int flex, TextNode text) { return {Sizing::flex, 0, flex, std::move(text)}; }
    static RowCell figure(RowCell cell, double columnWidth = 0)
    {
        cell.whole = true;
        cell.minWidth = columnWidth;
        return cell;
    }
};

// Cells side by side, each centred vertically against the tallest.
struct RowNode {
    std::vector<RowCell> cells;
};

using LayoutNode = std::variant<TextNode, SpacerNode, RuleNode, RowNode>;
// Children follow each other top to bottom with no gap and take the full content width.
using Column = std::vector<LayoutNode>;

// What the PDF writer paints: everything positioned in points from the page's top-left corner.
struct TextRun {
    QString text;
    TextStyle style;
    // The text holds characters the standard fonts cannot encode: it is shaped and drawn with
    // the faces for its scripts, and its width is measured, not counted.
    bool shaped = false;
    double x = 0;
    double top = 0;
    double baseline = 0;
    double width = 0;
};

struct RuleRun {
    double x = 0;
    double top = 0;
    double width = 0;
    double height = kRuleThickness;
};

using PlacedBlock = std::variant<TextRun, RuleRun>;

struct PageLayout {
    double width = 0;
    double height = kPageHeight;
    std::vector<PlacedBlock> blocks; // top to bottom, in the order the column produced them
    double contentBottom = 0;        // where the column ended; the page holds it and its bottom margin
};

} // namespace korvel::receipt
