// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/page_frame.h"

#include "app/base/app_exception.h"
#include "app/utils/receipt_style.h"

#include <algorithm>

namespace korvel::receipt {

double PageFrame::contentWidth() const
{
    return std::max(0.0, width - marginLeft - marginRight);
}

PageFrame PageFrame::forPaper(int paperWidthMm)
{
    // Paper no wider than the two side margins (4 + 8 mm) leaves nothing to print on.
    if (paperWidthMm <= 12) {
        throw AppException(QStringLiteral("Unsupported paper width: %1 mm").arg(paperWidthMm));
    }
    return {mmToPoints(paperWidthMm), kMarginLeft, kMarginRight};
}

PageFrame PageFrame::forHead(int paperWidthMm, int dotsPerLine, int dpi)
{
    const PageFrame paper = forPaper(paperWidthMm);
    if (dotsPerLine <= 0 || dpi <= 0) {
        throw AppException(QStringLiteral("Unsupported print head: %1 dots at %2 dpi").arg(dotsPerLine).arg(dpi));
    }
    const double head = dotsPerLine * 72.0 / dpi;
    const double content = std::min(paper.contentWidth(), head);
    // What the head has beyond the content is shared as the paper's margins are, one part left
    // to two right, each at most its paper margin; a head wider than the paper leaves the
    // rest blank on the right.
    const double spare = head - content;
    const double left = std::min(kMarginLeft, spare * kMarginLeft / (kMarginLeft + kMarginRight));
    return {head, left, spare - left};
}

} // namespace korvel::receipt
