#pragma once

#include <QByteArray>

namespace korvel::fonts {

// Courier Prime: drawn to Courier's metrics (every glyph 0.6 em wide), under the SIL Open Font
// Licence, so a receipt painted with it keeps the layout the standard PDF Courier gives.
enum class ReceiptFace { courierPrime, courierPrimeBold };

// The face's file as compiled into the program. Read once; the bytes are shared.
QByteArray receiptFontData(ReceiptFace face);

} // namespace korvel::fonts
