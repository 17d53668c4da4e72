// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/utils/layout_tree.h"

#include <hpdf.h>

#include <QString>

#include <map>
#include <memory>

namespace korvel::receipt {

// Text the standard fonts cannot encode, written into a PDF with the faces compiled into the
// program, embedded (libharu keeps only the glyphs used) and addressed in UTF-8. libharu does
// not shape: the characters are there, each in a face that has it, in visual order, each piece
// stretched to the width the painted line gives it; joining and reordering within a cluster are
// the painted receipt's alone. Characters no compiled face has (CJK, which comes from the
// system's fonts) are written as "?".
class PdfFaces {
public:
    PdfFaces(HPDF_Doc doc, HPDF_Font courier, HPDF_Font courierBold);

    // Writes one laid-out run whose text needs these faces; the page's text object is open.
    void write(HPDF_Page page, double pageHeight, const TextRun& run);

private:
    HPDF_Font fontFor(const QString& file);

    HPDF_Doc doc_;
    HPDF_Font courier_;
    HPDF_Font courierBold_;
    bool utf8_ = false;
    std::map<QString, HPDF_Font> fonts_;
};

} // namespace korvel::receipt
