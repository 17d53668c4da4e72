#pragma once

#include <QByteArray>
#include <QString>

namespace korvel::receipt {

// The standard fonts are used with WinAnsiEncoding (code page 1252). Text is made printable
// before it is laid out: a character the encoding lacks becomes "?" (one per character, a
// surrogate pair included) so that a receipt always prints; tabs become blanks, CR LF and CR
// become newlines, other control characters become "?".
QString toPrintable(const QString& text);

// Encodes text that toPrintable produced; anything else still becomes "?".
QByteArray toWinAnsi(const QString& printable);

} // namespace korvel::receipt
