// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvel::receipt {

// Where a receipt is laid out: how wide the page is and how much of it the margins take, in
// points. The paper's page is the document's (4 mm left, 8 mm right); a print head's page is as
// wide as the head prints, which is narrower than the paper, and its margins give way first so
// the content keeps its width, its fonts and its wrapping. Only a head narrower than the
// content itself narrows the content.
struct PageFrame {
    double width = 0;
    double marginLeft = 0;
    double marginRight = 0;

    double contentWidth() const;

    // The paper's own page. Throws AppException for paper no wider than the two margins.
    static PageFrame forPaper(int paperWidthMm);
    // The page of a head dotsPerLine dots wide at dpi, for the paper's content.
    static PageFrame forHead(int paperWidthMm, int dotsPerLine, int dpi);
};

} // namespace korvel::receipt
