// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace korvel::receipt {

// Text is made printable before it is laid out: composed (NFC), tabs become blanks, CR LF and CR
// become newlines, other control characters and lone surrogates become "?". Every other
// character stays, in whatever script: what the standard fonts cannot encode is shaped and
// drawn with other faces.
QString toPrintable(const QString& text);

// Whether the standard fonts, used with WinAnsiEncoding (code page 1252), encode every
// character; newlines aside.
bool standardFontsEncode(QStringView text);

// Encodes text in code page 1252; a character it lacks becomes "?".
QByteArray toWinAnsi(const QString& printable);

} // namespace korvel::receipt
