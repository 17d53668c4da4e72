// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/win_ansi.h"

#include <array>
#include <utility>

namespace korvel::receipt {
namespace {

// The 0x80-0x9F block is where code page 1252 differs from Latin-1.
constexpr std::array<std::pair<char16_t, unsigned char>, 27> kSpecials{{
    {u'\u20AC', 0x80}, {u'\u201A', 0x82}, {u'\u0192', 0x83}, {u'\u201E', 0x84}, {u'\u2026', 0x85}, {u'\u2020', 0x86},
    {u'\u2021', 0x87}, {u'\u02C6', 0x88}, {u'\u2030', 0x89}, {u'\u0160', 0x8A}, {u'\u2039', 0x8B}, {u'\u0152', 0x8C},
    {u'\u017D', 0x8E}, {u'\u2018', 0x91}, {u'\u2019', 0x92}, {u'\u201C', 0x93}, {u'\u201D', 0x94}, {u'\u2022', 0x95},
    {u'\u2013', 0x96}, {u'\u2014', 0x97}, {u'\u02DC', 0x98}, {u'\u2122', 0x99}, {u'\u0161', 0x9A}, {u'\u203A', 0x9B},
    {u'\u0153', 0x9C}, {u'\u017E', 0x9E}, {u'\u0178', 0x9F},
}};

// 0 when the character has no code in the encoding.
unsigned char winAnsiCode(char16_t c)
{
    // Printable ASCII and the Latin-1 upper half have the same byte value in code page 1252, so
    // here the code is the UTF-16 unit itself: U+00E9 gives 0xE9. Controls, 0x7F and 0x80–0x9F
    // fall through to the table.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    // Linear search of the 27 entries. Anything that is not found returns 0, which callers read as
    // "no code", so 0 never stands for a real byte.
    for (const auto& [unicode, code] : kSpecials) {
        if (unicode == c) {
            return code;
        }
    }
    return 0;
}

// Pure ASCII has nothing NFC could change, so this lets toPrintable skip the normalisation.
bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

QString toPrintable(const QString& text)
{
    // Composed forms first, so that "e" + combining acute prints as one encodable character.
    const QString source = isAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
    // Each source unit adds at most one output unit, so the output is never longer than the
    // source.
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char16_t c = source[i].unicode();
        if (c == u'\n') {
            out.append(QLatin1Char('\n'));
        } else if (c == u'\r') {
            out.append(QLatin1Char('\n'));
            if (i + 1 < source.size() && source[i + 1] == u'\n') {
                ++i;
            }
        } else if (c == u'\t') {
            out.append(QLatin1Char(' '));
        } else if (QChar::isHighSurrogate(c) && i + 1 < source.size() && source[i + 1].isLowSurrogate()) {
            out.append(source[i]);
            out.append(source[i + 1]);
            ++i;
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || QChar::isSurrogate(c)) {
            out.append(QLatin1Char('?'));
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

bool standardFontsEncode(QStringView text)
{
    for (const QChar c : text) {
        // The newline is a line break in the layout, not a drawn glyph, so it needs no code.
        if (c != u'\n' && winAnsiCode(c.unicode()) == 0) {
            return false;
        }
    }
    return true;
}

QByteArray toWinAnsi(const QString& printable)
{
    QByteArray out(printable.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < printable.size(); ++i) {
        const unsigned char code = winAnsiCode(printable[i].unicode());
        out[i] = static_cast<char>(code != 0 ? code : '?');
    }
    return out;
}

} // namespace korvel::receipt
