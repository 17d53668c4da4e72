// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/pdf_writer.h"

#include "app/base/app_exception.h"
#include "app/utils/pdf_faces.h"
#include "app/utils/win_ansi.h"

#include <hpdf.h>

#include <memory>
#include <optional>

namespace korvel::receipt {
namespace {

// libharu reports through a C callback; throwing across its C frames is not safe, so the first
// error is kept and raised once control is back in C++.
struct HaruErrors {
    // Only the first error code and its detail are kept. Later errors are usually follow-ons from
    // it.
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

// Called by libharu with the HaruErrors passed to HPDF_New as userData.
void onHaruError(HPDF_STATUS code, HPDF_STATUS detail, void* userData)
{
    auto* errors = static_cast<HaruErrors*>(userData);
    if (errors->code == HPDF_OK) {
        errors->code = code;
        errors->detail = detail;
    }
}

// Turns a recorded error into an AppException. The code is printed as four hex digits.
void throwIfFailed(const HaruErrors& errors)
{
    if (errors.code != HPDF_OK) {
        throw AppException(QStringLiteral("PDF writer failed (libharu error 0x%1, detail %2)")
                               .arg(static_cast<unsigned>(errors.code), 4, 16, QLatin1Char('0'))
                               .arg(static_cast<unsigned>(errors.detail)));
    }
}

// HPDF_Free runs on every exit from writePdf, including each throw.
struct DocDeleter {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter>;

// Writes all plain runs inside one text object. current holds the style last set, so the font is
// set again only when the style changes. Shaped runs clear it, because PdfFaces::write sets its
// own fonts.
void paintText(HPDF_Doc doc, HPDF_Page page, HPDF_Font courier, HPDF_Font courierBold, double pageHeight,
               const std::vector<PlacedBlock>& blocks)
{
    HPDF_Page_BeginText(page);
    const TextStyle* current = nullptr;
    std::optional<PdfFaces> faces;
    for (const PlacedBlock& block : blocks) {
        const auto* run = std::get_if<TextRun>(&block);
        if (run == nullptr) {
            continue;
        }
        if (run->shaped) {
            if (!faces) {
                // PdfFaces is made only when a shaped run appears, so UTF encodings are enabled
                // only for pages that need them.
                faces.emplace(doc, courier, courierBold);
            }
            faces->write(page, pageHeight, *run);
            current = nullptr;
            continue;
        }
        if (current == nullptr || !(*current == run->style)) {
            HPDF_Page_SetFontAndSize(page, run->style.face == Face::courierBold ? courierBold : courier,
                                     static_cast<HPDF_REAL>(run->style.size));
            current = &run->style;
        }
        // Plain runs are encoded as WinAnsi bytes for the standard Courier fonts.
        const QByteArray bytes = toWinAnsi(run->text);
        HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(run->x), static_cast<HPDF_REAL>(pageHeight - run->baseline),
                          bytes.constData());
    }
    HPDF_Page_EndText(page);
}

// Runs outside any text object, because drawOutlines builds paths.
void paintShapedOutlines(HPDF_Page page, double pageHeight, const std::vector<PlacedBlock>& blocks)
{
    for (const PlacedBlock& block : blocks) {
        const auto* run = std::get_if<TextRun>(&block);
        if (run != nullptr && run->shaped) {
            PdfFaces::drawOutlines(page, pageHeight, *run);
        }
    }
}

// Adds every rule to one path and fills it once. The bottom edge in PDF space is pageHeight − top
// − height; for example, 1000 − 100 − 1 gives 899.
void paintRules(HPDF_Page page, double pageHeight, const std::vector<PlacedBlock>& blocks)
{
    bool any = false;
    for (const PlacedBlock& block : blocks) {
        if (const auto* rule = std::get_if<RuleRun>(&block)) {
            // A filled rectangle covers its block exactly, where a stroked line would spill
            // half its width past both ends.
            HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(rule->x),
                                static_cast<HPDF_REAL>(pageHeight - rule->top - rule->height),
                                static_cast<HPDF_REAL>(rule->width), static_cast<HPDF_REAL>(rule->height));
            any = true;
        }
    }
    if (any) {
        HPDF_Page_Fill(page);
    }
}

} // namespace

// Paints rules, then outlines, then the text object, because paths cannot be built inside a text
// object. The invisible text is therefore laid over the outlines.
QByteArray writePdf(const PageLayout& layout)
{
    HaruErrors errors;
    DocPtr doc(HPDF_New(&onHaruError, &errors));
    if (!doc) {
        throw AppException(QStringLiteral("PDF writer failed to start"));
    }
    // Receipt content streams are a few kilobytes; compressing them costs more time than it saves.
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_NONE);
    HPDF_Font courier = HPDF_GetFont(doc.get(), "Courier", "WinAnsiEncoding");
    HPDF_Font courierBold = HPDF_GetFont(doc.get(), "Courier-Bold", "WinAnsiEncoding");
    HPDF_Page page = HPDF_AddPage(doc.get());
    // Checks that the fonts and the page were created before they are used.
    throwIfFailed(errors);
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(layout.width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(layout.height));
    // A fill of 0 is black, for both the rules and the glyph outlines.
    HPDF_Page_SetGrayFill(page, 0);
    paintRules(page, layout.height, layout.blocks);
    paintShapedOutlines(page, layout.height, layout.blocks);
    paintText(doc.get(), page, courier, courierBold, layout.height, layout.blocks);
    HPDF_SaveToStream(doc.get());
    throwIfFailed(errors);

    // The buffer is sized from the saved stream. The stream is rewound and read into the buffer,
    // then the buffer is cut to the count actually read.
    QByteArray bytes(static_cast<qsizetype>(HPDF_GetStreamSize(doc.get())), Qt::Uninitialized);
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ResetStream(doc.get());
    HPDF_ReadFromStream(doc.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    throwIfFailed(errors);
    bytes.truncate(size);
    return bytes;
}

} // namespace korvel::receipt
