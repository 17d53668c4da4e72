#include "app/utils/text_wrap.h"

#include <algorithm>

namespace korvel::receipt {
namespace {

void wrapParagraph(QStringView text, qsizetype maxChars, QStringList& lines)
{
    qsizetype start = 0;
    while (text.size() - start > maxChars) {
        // A blank right after the last character that fits still lets the line end there.
        qsizetype breakAt = -1;
        for (qsizetype i = start + maxChars; i > start; --i) {
            if (text[i] == u' ') {
                breakAt = i;
                break;
            }
        }
        if (breakAt < 0) {
            lines.append(text.sliced(start, maxChars).toString());
            start += maxChars;
            continue;
        }
        qsizetype end = breakAt;
        while (end > start && text[end - 1] == u' ') {
            --end;
        }
        lines.append(text.sliced(start, end - start).toString());
        start = breakAt;
        while (start < text.size() && text[start] == u' ') {
            ++start;
        }
    }
    if (start < text.size() || lines.isEmpty()) {
        lines.append(text.sliced(start).toString());
    }
}

} // namespace

QStringList wrapText(const QString& text, int maxChars)
{
    const qsizetype limit = std::max(1, maxChars);
    QStringList lines;
    for (const QStringView paragraph : QStringView(text).split(u'\n')) {
        QStringList paragraphLines;
        wrapParagraph(paragraph, limit, paragraphLines);
        lines += paragraphLines;
    }
    return lines;
}

} // namespace korvel::receipt
