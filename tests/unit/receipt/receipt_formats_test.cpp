// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/date_format.h"
#include "app/utils/number_format.h"
#include "app/utils/text_wrap.h"
#include "app/utils/win_ansi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel {
namespace {

struct AmountCase {
    double value;
    const char* amount;
    const char* quantity;
};

// formatAmount keeps two decimals every time. formatQuantity drops them only for whole numbers, so
// 34.5 prints as 34.50, not 34.5. Rounding works on the stored binary value: 0.125 is exact and
// rounds up, while 2.675 is stored just below its tie and rounds down. NaN and the infinities are
// spelled out.
TEST(NumberFormat, AmountsAndQuantities)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const AmountCase cases[] = {
        {0, "0.00", "0"},
        {2, "2.00", "2"},
        {34.5, "34.50", "34.50"},
        {1.5, "1.50", "1.50"},
        {0.5, "0.50", "0.50"},
        {-3.25, "-3.25", "-3.25"},
        {-4, "-4.00", "-4"},
        {1234567.891, "1234567.89", "1234567.89"}, // no thousands separator
        {0.125, "0.13", "0.13"},                   // exact ties round away from zero
        {2.675, "2.67", "2.67"},                   // 2.675 is stored just below the tie
        {-0.375, "-0.38", "-0.38"},
        {1e15, "1000000000000000.00", "1000000000000000"},
        {nan, "NaN", "NaN"},
        {inf, "Infinity", "Infinity"},
        {-inf, "-Infinity", "-Infinity"},
    };
    for (const AmountCase& c : cases) {
        EXPECT_EQ(formatAmount(c.value), QString::fromLatin1(c.amount)) << c.value;
        EXPECT_EQ(formatQuantity(c.value), QString::fromLatin1(c.quantity)) << c.value;
    }
}

// Valid ISO forms print as dd/MM/yyyy HH:mm with seconds and fractions dropped, and an offset is
// taken off to give UTC, so 10:30+05:30 prints 05:00. Text that fails to parse falls back to the
// raw text cut to 16 units; this includes an impossible date, hour 24 and a blank before the
// offset. Shorter text comes back as given.
TEST(DateFormat, IsoFormsAndFallback)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-04T09:05:00", "04/03/2025 09:05"},
        {"2025-03-14", "14/03/2025 00:00"},
        {"20250314", "14/03/2025 00:00"},
        {"20250314T1145", "14/03/2025 11:45"},
        {"2025-03-04 09:05", "04/03/2025 09:05"},
        {"2025-03-04T09:05:07.123456", "04/03/2025 09:05"},
        {"2025-03-04T10:30:00Z", "04/03/2025 10:30"},
        {"2025-03-04T10:30:00+05:30", "04/03/2025 05:00"},
        {"2025-03-04T10:30:00+0530", "04/03/2025 05:00"},
        {"2025-03-04T01:30:00+05", "03/03/2025 20:30"},    // offset carries into the day before
        {"2024-12-31T22:00:00-03:00", "01/01/2025 01:00"}, // and into the next year
        {"2024-02-29T12:00:00", "29/02/2024 12:00"},
        {"0999-01-02T03:04:00", "02/01/999 03:04"},  // the year as a plain number
        {"14-03-2025 11:45 AM", "14-03-2025 11:45"}, // not ISO: the first 16 characters
        {"2023-02-29T10:00:00", "2023-02-29T10:00"}, // no such day
        {"2025-13-01", "2025-13-01"},
        {"2025-03-04T24:00:00", "2025-03-04T24:00"},
        {"2025-03-04T10:30:00 +05:30", "2025-03-04T10:30"},
        {"2025-03-04\n", "2025-03-04\n"},
        {"yesterday", "yesterday"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(formatReceiptDate(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    }
}

TEST(DateFormat, FallbackCutsAtSixteenUtf16Units)
{
    // "€" is one unit, the emoji two: the cut counts units, not characters.
    EXPECT_EQ(formatReceiptDate(QString::fromUtf8("€€€€€€€€€€€€€€€€€€")), QString::fromUtf8("€€€€€€€€€€€€€€€€"));
    // Fifteen letters plus the two-unit emoji already reach 17 units, so the cut leaves 16.
    EXPECT_EQ(formatReceiptDate(QString::fromUtf8("abcdefghijklmno😀x")).size(), 16);
}

// Lines break at blanks, and the blanks at a break are dropped. A word longer than the width moves
// to its own line and is then cut into width-sized pieces. A newline breaks the line, and a width
// of 0 returns the text whole.
TEST(TextWrap, BreaksAtBlanksAndInsideLongWords)
{
    struct Case {
        const char* text;
        int width;
        QStringList lines;
    };
    const Case cases[] = {
        {"", 10, {QString()}},
        {"short", 10, {QStringLiteral("short")}},
        {"exactly ten", 11, {QStringLiteral("exactly ten")}},
        {"the quick brown fox", 10, {QStringLiteral("the quick"), QStringLiteral("brown fox")}},
        {"one two", 3, {QStringLiteral("one"), QStringLiteral("two")}},
        {"abcdefghijkl", 5, {QStringLiteral("abcde"), QStringLiteral("fghij"), QStringLiteral("kl")}},
        {"ab verylongword", 6, {QStringLiteral("ab"), QStringLiteral("verylo"), QStringLiteral("ngword")}},
        {"a    b", 2, {QStringLiteral("a"), QStringLiteral("b")}},
        {"  @12.50 each", 40, {QStringLiteral("  @12.50 each")}}, // leading blanks are kept
        {"line one\nline two", 40, {QStringLiteral("line one"), QStringLiteral("line two")}},
        {"x", 0, {QStringLiteral("x")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receipt::wrapText(QString::fromUtf8(c.text), c.width), c.lines) << c.text << " / " << c.width;
    }
}

// Printable text is composed first. Tabs become blanks, CRLF and a lone CR become LF, and any
// other control character becomes '?'. Characters from any script pass through.
TEST(WinAnsi, PrintableTextKeepsEveryScript)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Café Müller", "Café Müller"},
        {"Cafe\xCC\x81", "Café"},       // combining accent composed first
        {"€5 – “best”", "€5 – “best”"}, // code page 1252's own block
        {"Ω 数 😀!", "Ω 数 😀!"},         // every script stays, a surrogate pair included
        {"a\tb\r\nc\rd\x01", "a b\nc\nd?"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(receipt::toPrintable(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    }
}

// What the standard fonts encode goes to them in code page 1252; anything else is shaped.
TEST(WinAnsi, StandardFontsEncodeCodePage1252Only)
{
    // True only when every character, newline included, is in code page 1252; empty text also
    // counts as true.
    const std::pair<const char*, bool> cases[] = {
        {"Café Müller €5", true}, {"two\nlines", true}, {"Łódź", false}, {"Ω", false}, {"数", false}, {"", true},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(receipt::standardFontsEncode(QString::fromUtf8(text)), encoded) << text;
    }
    // Characters outside the code page become '?' in the encoded bytes.
    EXPECT_EQ(receipt::toWinAnsi(QString::fromUtf8("é€Ω")), QByteArray("\xE9\x80?"));
    // The literal is split so that the A is not read as more hex digits of the escape before it.
    EXPECT_EQ(receipt::toWinAnsi(QString::fromUtf8("é€A")), QByteArray("\xE9\x80"
                                                                       "A"));
}

} // namespace
} // namespace korvel
