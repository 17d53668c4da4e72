// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/alignment_page.h"

#include "app/base/app_exception.h"
#include "app/utils/column_layout.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace korvel {

using namespace receipt;

namespace {

constexpr double kMmPerInch = 25.4;

class Marks {
public:
    Marks(PageLayout& page, int dots, int dpi)
        : page_(page)
        , dots_(dots)
        , dot_(72.0 / dpi)
        , dpi_(dpi)
    {
    }

    double dot() const { return dot_; }

    // A bar one dot wide on column `column`, from top, height points tall.
    void bar(int column, double top, double height)
    {
        page_.blocks.emplace_back(RuleRun{column * dot_, top, dot_, height});
    }

    void line(double top, double height) { page_.blocks.emplace_back(RuleRun{0, top, dots_ * dot_, height}); }

    // A number centred on a column, kept on the page: at the edges it starts at the first
    // column or ends at the last one.
    void number(int value, int column, double top)
    {
        const QString text = QString::number(value);
        const TextStyle style = style::small;
        const double width = text.size() * style.charWidth();
        double x = (column + 0.5) * dot_ - width / 2;
        x = std::clamp(x, 0.0, dots_ * dot_ - width);
        page_.blocks.emplace_back(TextRun{text, style, false, x, top, top + style.ascent(), width});
    }

    // Ticks every 8 dots, longer every 32; numbers every 64 from the left edge and, counted
    // back, at the right edge: the last column's number is the head's width less one.
    double dotRuler(double top)
    {
        const double tall = 12;
        for (int column = 0; column < dots_; column += 8) {
            bar(column, top, column % 32 == 0 ? tall : tall / 2);
        }
        bar(dots_ - 1, top, tall);
        const double labels = top + tall + 1;
        for (int column = 0; column + 48 < dots_; column += 64) {
            number(column, column, labels);
        }
        number(dots_ - 1, dots_ - 1, labels);
        return labels + style::small.lineHeight();
    }

    // Ticks every millimetre, longer at 5 and 10; numbers every 10 mm.
    double mmRuler(double top)
    {
        const double tall = 12;
        const double mm = dpi_ / kMmPerInch; // dots per millimetre
        const int last = static_cast<int>(std::floor((dots_ - 1) / mm));
        for (int i = 0; i <= last; ++i) {
            const int column = static_cast<int>(std::lround(i * mm));
            bar(std::min(column, dots_ - 1), top, i % 10 == 0 ? tall : (i % 5 == 0 ? tall * 0.7 : tall * 0.4));
        }
        const double labels = top + tall + 1;
        for (int i = 10; i <= last; i += 10) {
            number(i, static_cast<int>(std::lround(i * mm)), labels);
        }
        return labels + style::small.lineHeight();
    }

private:
    PageLayout& page_;
    int dots_;
    double dot_;
    int dpi_;
};

} // namespace

PageLayout alignmentPage(int dotsPerLine, int dpi)
{
    if (dotsPerLine <= 0 || dpi <= 0) {
        throw AppException(QStringLiteral("Unsupported print head: %1 dots at %2 dpi").arg(dotsPerLine).arg(dpi));
    }
    const double width = dotsPerLine * 72.0 / dpi;
    Column heading;
    heading.emplace_back(TextNode{QStringLiteral("ALIGNMENT PAGE"), style::title, Align::center});
    heading.emplace_back(TextNode{QStringLiteral("%1 dots at %2 dpi = %3 mm")
                                      .arg(dotsPerLine)
                                      .arg(dpi)
                                      .arg(dotsPerLine * kMmPerInch / dpi, 0, 'f', 1),
                                  style::body, Align::center});
    heading.emplace_back(SpacerNode{4});
    const PageFrame frame{width, 0, 0};
    PageLayout page = layoutPage(heading, frame);

    Marks marks(page, dotsPerLine, dpi);
    const double frameTop = page.contentBottom;
    double y = frameTop;
    marks.line(y, 2 * marks.dot());
    y += 2 * marks.dot() + 3;
    y = marks.dotRuler(y) + 4;
    y = marks.mmRuler(y) + 4;

    Column footer;
    footer.emplace_back(TextNode{QStringLiteral("Dot columns"), style::bodyBold, Align::center});
    footer.emplace_back(TextNode{QStringLiteral("Both side lines and the number %1 at the right must print. "
                                                "If they do not, the head is narrower: choose a smaller one. "
                                                "If 10 mm on the ruler is not 10 mm, choose the other dpi.")
                                     .arg(dotsPerLine - 1),
                                 style::small, Align::left});
    // The footer's text keeps clear of the side lines.
    const double inset = 3 * marks.dot() + 2;
    const PageLayout text = layoutPage(footer, PageFrame{width, inset, inset});
    for (const PlacedBlock& block : text.blocks) {
        PlacedBlock moved = block;
        std::visit(
            [y](auto& b) {
                b.top += y;
                if constexpr (std::is_same_v<std::decay_t<decltype(b)>, TextRun>) {
                    b.baseline += y;
                }
            },
            moved);
        page.blocks.push_back(std::move(moved));
    }
    y += text.contentBottom + 2;
    marks.line(y, 2 * marks.dot());
    y += 2 * marks.dot();
    // The side lines: the first and the last dot column, the whole height of the frame.
    marks.bar(0, frameTop, y - frameTop);
    marks.bar(dotsPerLine - 1, frameTop, y - frameTop);
    page.contentBottom = y;
    page.height = std::max(page.height, y + kMarginBottom);
    return page;
}

} // namespace korvel
