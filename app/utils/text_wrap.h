#pragma once

#include <QString>
#include <QStringList>

namespace korvel::receipt {

// Soft-wraps text into lines of at most maxChars characters (one glyph per UTF-16 unit, as
// with the monospaced fonts after unencodable characters became "?"). Lines break at blanks;
// a word longer than a line breaks inside. Newlines start a new line. Never returns an empty
// list: empty text is one empty line.
QStringList wrapText(const QString& text, int maxChars);

} // namespace korvel::receipt
