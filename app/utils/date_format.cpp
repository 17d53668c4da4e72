// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/date_format.h"

#include <QRegularExpression>

#include <cstdint>

namespace korvel {
namespace {

// Holds the date and time being formatted; seconds are not kept, because the output never shows
// them.
struct Fields {
    std::int64_t year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// This is the Gregorian rule: 2024 and 2000 are leap years, while 1900 is not.
bool isLeap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be in the range 1 to 12, since it indexes the table directly.
int daysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    // Years are counted from March, so a leap day ends its shifted year. Tracing 1970-01-01 gives
    // y 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 − 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, Fields& out)
{
    // This is the inverse of daysFromCivil, using the same March-based 400-year eras of 146097
    // days.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
}

// Shifts the fields by minutes, carrying into the date.
void shiftMinutes(Fields& f, std::int64_t minutes)
{
    std::int64_t total = daysFromCivil(f.year, f.month, f.day) * 1440 + f.hour * 60 + f.minute + minutes;
    // Division rounds toward zero, so a negative remainder is moved into the previous day: a total
    // of −30 minutes becomes day −1 at 23:30.
    std::int64_t days = total / 1440;
    std::int64_t rest = total % 1440;
    if (rest < 0) {
        rest += 1440;
        --days;
    }
    civilFromDays(days, f);
    f.hour = static_cast<int>(rest / 60);
    f.minute = static_cast<int>(rest % 60);
}

const QRegularExpression& isoPattern()
{
    // Date with or without hyphens; time after T or a blank with optional colons, seconds and
    // fraction; then Z or an offset of hh, hhmm or hh:mm.
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9]{4})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2}):?([0-9]{2})(?::?([0-9]{2})(?:[.,][0-9]+)?)?"
                       "(Z|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?\\z"));
    return pattern;
}

// Pads to two digits, so 7 becomes "07".
QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatReceiptDate(const QString& text)
{
    // Anything the pattern rejects prints as its first 16 units, unchanged.
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch()) {
        return text.left(16);
    }
    Fields f;
    f.year = m.capturedView(1).toInt();
    f.month = m.capturedView(2).toInt();
    f.day = m.capturedView(3).toInt();
    // A date without a time reads as 00:00.
    f.hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
    f.minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
    const int second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
    // Group 8 holds the sign and groups 9 and 10 the offset; with "Z" all three stay empty, so no
    // shift is applied.
    const int offsetHours = m.capturedView(9).isEmpty() ? 0 : m.capturedView(9).toInt();
    const int offsetMinutes = m.capturedView(10).isEmpty() ? 0 : m.capturedView(10).toInt();
    // Out-of-range fields mean the text is not a date; it then prints as written.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month) || f.hour > 23 ||
        f.minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59) {
        return text.left(16);
    }
    if (!m.capturedView(8).isEmpty()) {
        const int sign = m.capturedView(8) == u'-' ? -1 : 1;
        // Subtracting the offset gives UTC: "2024-03-01T01:30+02:00" loses 120 minutes and becomes
        // 29/02/2024 23:30.
        shiftMinutes(f, -sign * (offsetHours * 60 + offsetMinutes));
    }
    // The year is printed without padding, and the seconds and any fraction are dropped.
    return two(f.day) + QLatin1Char('/') + two(f.month) + QLatin1Char('/') + QString::number(f.year) +
           QLatin1Char(' ') + two(f.hour) + QLatin1Char(':') + two(f.minute);
}

} // namespace korvel
