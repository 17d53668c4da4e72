// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korvel::receipt {

// Soft-wraps text into lines of at most maxChars characters (one glyph per UTF-16 unit, as
// with the monospaced fonts after unencodable characters became "?"). Lines break at blanks;
// a word longer than a line breaks inside. Newlines start a new line. Never returns an empty
// list: empty text is one empty line.
QStringList wrapText(const QString& text, int maxChars);

// The same for text whose width is measured rather than counted: lines break at blanks, a word
// wider than a line breaks between its grapheme clusters (never inside one), runs of blanks
// between words become one.
QStringList wrapTextToWidth(const QString& text, double maxWidth, const std::function<double(const QString&)>& measure);

} // namespace korvel::receipt
