// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

namespace korvel::fonts {

// Courier Prime: drawn to Courier's metrics (every glyph 0.6 em wide), under the SIL Open Font
// Licence, so a receipt painted with it keeps the layout the standard PDF Courier gives.
enum class ReceiptFace { courierPrime, courierPrimeBold };

// The face's file as compiled into the program. Read once; the bytes are shared.
QByteArray receiptFontData(ReceiptFace face);

// The families text outside code page 1252 is shaped with, in the order they are tried for each
// character: the Noto faces compiled into the program (Latin, Greek, Cyrillic first, then the
// other scripts); the system's fonts come after them. The faces are registered with Qt's font database on the first
// call (any thread; needs a QGuiApplication).
QStringList receiptFamilies();

// Noto Sans, regular and bold, registered for the screens to fall back on where the system's own
// interface face cannot be loaded; its family name.
QString uiFallbackFamily();

// The same faces, in the same order, as files a PDF writer can embed:
// copied from the program into a temporary folder on the first call, removed at exit.
QStringList embeddableFontFiles(bool bold);

} // namespace korvel::fonts
