// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/column_layout.h"

#include "app/utils/text_shaper.h"
#include "app/utils/text_wrap.h"
#include "app/utils/win_ansi.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvel::receipt {
namespace {

// Lines of one text, wrapped for its box but not yet placed.
struct WrappedText {
    QStringList lines;
    const TextNode* node = nullptr;

    double height() const { return static_cast<double>(lines.size()) * node->style.lineHeight(); }
};

int charsThatFit(double width, const TextStyle& style)
{
    // The tolerance keeps a box of exactly n characters from losing one to rounding.
    return static_cast<int>(std::floor(width / style.charWidth() + 1e-6));
}

// Text the standard fonts encode is as wide as its characters count; other text is measured as
// it will be drawn.
double lineWidth(const QString& line, const TextStyle& style)
{
    if (standardFontsEncode(line)) {
        return static_cast<double>(line.size()) * style.charWidth();
    }
    return ShapedLine(line, style, kShapingDpi).width();
}

WrappedText wrap(const TextNode& node, double boxWidth)
{
    const QString text = toPrintable(node.text);
    if (standardFontsEncode(text)) {
        return {wrapText(text, charsThatFit(boxWidth, node.style)), &node};
    }
    const TextStyle style = node.style;
    return {wrapTextToWidth(text, boxWidth, [style](const QString& line) { return lineWidth(line, style); }), &node};
}

// A cell beside a figure keeps room for its longest word, or for eight characters when that
// word is longer, so a label wraps between words instead of standing one letter a line.
constexpr int kLabelKeeps = 8;

double labelMinimum(const TextNode& node)
{
    double longest = 0;
    for (const QString& word :
         toPrintable(node.text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        longest = std::max(longest, lineWidth(word, node.style));
    }
    return std::min(longest, kLabelKeeps * node.style.charWidth());
}

// How one row's width is shared, and whether its figure goes below the rest.
struct RowPlan {
    std::vector<double> widths;
    std::optional<size_t> stacked; // the whole cell that takes a line of its own
};

class Placer {
public:
    Placer(PageLayout& page, double x, double width)
        : page_(page)
        , x_(x)
        , width_(width)
    {
    }

    double y = 0;

    void place(const LayoutNode& node)
    {
        std::visit([this](const auto& n) { placeNode(n); }, node);
    }

private:
    void placeNode(const TextNode& node)
    {
        const WrappedText text = wrap(node, width_);
        emitText(text, x_, width_, y);
        y += text.height();
    }

    void placeNode(const SpacerNode& node) { y += node.height; }

    void placeNode(const RuleNode&)
    {
        add(RuleRun{x_, y, width_, kRuleThickness});
        y += kRuleThickness;
    }

    void placeNode(const RowNode& row)
    {
        const RowPlan plan = planRow(row);
        const std::vector<double>& widths = plan.widths;
        std::vector<WrappedText> texts(row.cells.size());
        double height = 0;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (row.cells[i].text && plan.stacked != i) {
                texts[i] = wrap(*row.cells[i].text, widths[i]);
                height = std::max(height, texts[i].height());
            }
        }
        double cellX = x_;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (texts[i].node != nullptr) {
                emitText(texts[i], cellX, widths[i], y + (height - texts[i].height()) / 2);
            }
            cellX += widths[i];
        }
        y += height;
        if (plan.stacked) {
            placeFigureLine(*row.cells[*plan.stacked].text);
        }
    }

    // A figure wider than its row would let it be shrinks to the row: a number is never broken.
    void placeFigureLine(const TextNode& figure)
    {
        TextNode line = figure;
        line.align = Align::right;
        const double natural = naturalWidth(figure);
        if (natural > width_ && natural > 0) {
            line.style.size = std::floor(figure.style.size * width_ / natural * 100) / 100;
        }
        const WrappedText text{QStringList{toPrintable(line.text)}, &line};
        emitText(text, x_, width_, y);
        y += text.height();
    }

    // Fixed and natural cells first, then the whole cell takes its figure's width when that is
    // more than its share, then the flex cells share the rest.
    RowPlan planRow(const RowNode& row) const
    {
        RowPlan plan;
        plan.widths.assign(row.cells.size(), 0.0);
        std::vector<double>& widths = plan.widths;
        double used = 0;
        int flexTotal = 0;
        std::optional<size_t> whole;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const RowCell& cell = row.cells[i];
            if (cell.whole && cell.text && !whole) {
                whole = i;
                if (cell.sizing == RowCell::Sizing::flex) {
                    flexTotal += std::max(0, cell.flex);
                }
                continue;
            }
            if (cell.sizing == RowCell::Sizing::fixed) {
                widths[i] = cell.width;
            } else if (cell.sizing == RowCell::Sizing::natural) {
                // A natural cell wider than what remains is held to the row and wraps inside.
                widths[i] = cell.text ? std::min(naturalWidth(*cell.text), std::max(0.0, width_ - used)) : 0.0;
            } else {
                flexTotal += std::max(0, cell.flex);
            }
            used += widths[i];
        }
        double rest = std::max(0.0, width_ - used);
        if (whole) {
            const RowCell& cell = row.cells[*whole];
            const double share =
                cell.sizing == RowCell::Sizing::flex && flexTotal > 0 ? rest * std::max(0, cell.flex) / flexTotal : 0.0;
            double labels = 0;
            for (size_t i = 0; i < row.cells.size(); ++i) {
                if (i != *whole && row.cells[i].sizing == RowCell::Sizing::flex && row.cells[i].text) {
                    labels += labelMinimum(*row.cells[i].text);
                }
            }
            const double room = std::max(0.0, rest - labels);
            const double own = naturalWidth(*cell.text);
            if (own > room + 1e-6) {
                plan.stacked = whole;
            } else {
                widths[*whole] = std::max({share, own, std::min(cell.minWidth, room)});
                rest -= widths[*whole];
            }
            if (cell.sizing == RowCell::Sizing::flex) {
                flexTotal -= std::max(0, cell.flex);
            }
        }
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (i != whole && row.cells[i].sizing == RowCell::Sizing::flex && flexTotal > 0) {
                widths[i] = rest * std::max(0, row.cells[i].flex) / flexTotal;
            }
        }
        return plan;
    }

    void emitText(const WrappedText& text, double boxX, double boxWidth, double top)
    {
        const TextStyle& style = text.node->style;
        double lineTop = top;
        for (const QString& line : text.lines) {
            if (!line.isEmpty()) {
                const bool shaped = !standardFontsEncode(line);
                const double width = lineWidth(line, style);
                const double free = std::max(0.0, boxWidth - width);
                double lineX = boxX;
                if (text.node->align == Align::center) {
                    lineX += free / 2;
                } else if (text.node->align == Align::right) {
                    lineX += free;
                }
                add(TextRun{line, style, shaped, lineX, lineTop, lineTop + style.ascent(), width});
            }
            lineTop += style.lineHeight();
        }
    }

    void add(PlacedBlock block) { page_.blocks.push_back(std::move(block)); }

    PageLayout& page_;
    double x_;
    double width_;
};

} // namespace

double naturalWidth(const TextNode& node)
{
    double widest = 0;
    for (const QString& line : toPrintable(node.text).split(u'\n')) {
        widest = std::max(widest, lineWidth(line, node.style));
    }
    return widest;
}

PageLayout layoutPage(const Column& column, const PageFrame& frame, double pageHeight)
{
    PageLayout page;
    page.width = frame.width;
    page.height = pageHeight;
    Placer placer(page, frame.marginLeft, frame.contentWidth());
    placer.y = kMarginTop;
    for (const LayoutNode& node : column) {
        placer.place(node);
    }
    page.contentBottom = placer.y;
    page.height = std::max(pageHeight, placer.y + kMarginBottom);
    return page;
}

} // namespace korvel::receipt
