// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/layout_tree.h"

#include <hpdf.h>

#include <QString>

#include <map>
#include <memory>

namespace korvel::receipt {

// Text the standard fonts cannot encode, written into a PDF twice over. What shows is the line
// exactly as the receipt prints it: shaped (joined, reordered, conjuncts formed) with the faces
// the painter uses, each glyph filled as an outline, since libharu cannot place shaped glyphs.
// Under it, invisible, the same characters in the faces compiled into the program, embedded
// (libharu keeps only the glyphs used) and addressed in UTF-8, so the text can be searched and
// copied; each piece stretched to the width of the painted line. Characters no compiled face
// has (CJK, which comes from the system's fonts) show as their outlines but copy as "?".
class PdfFaces {
public:
    PdfFaces(HPDF_Doc doc, HPDF_Font courier, HPDF_Font courierBold);

    // Writes one laid-out run's searchable, invisible text; the page's text object is open.
    void write(HPDF_Page page, double pageHeight, const TextRun& run);

    // Fills the run's shaped glyphs as outlines; no text object may be open.
    static void drawOutlines(HPDF_Page page, double pageHeight, const TextRun& run);

private:
    HPDF_Font fontFor(const QString& file);

    HPDF_Doc doc_;
    HPDF_Font courier_;
    HPDF_Font courierBold_;
    bool utf8_ = false;
    std::map<QString, HPDF_Font> fonts_;
};

} // namespace korvel::receipt
