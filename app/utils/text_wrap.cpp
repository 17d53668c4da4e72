// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/text_wrap.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace korvel::receipt {
namespace {

// Breaks at the last space within the first maxChars + 1 characters. For example, "ab cd" at 3
// gives "ab" and "cd". Trailing spaces are dropped from each line, and leading spaces are skipped
// on the next.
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
        // A stretch with no space is cut hard at maxChars.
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
    // An empty paragraph still yields one empty line, so blank lines are kept.
    if (start < text.size() || lines.isEmpty()) {
        lines.append(text.sliced(start).toString());
    }
}

// Fills lines greedily by words, and runs of spaces collapse to one. A word too wide for a line is
// split at grapheme boundaries. A single cluster wider than maxWidth still gets a line of its own.
void wrapParagraphToWidth(const QString& text, double maxWidth, const std::function<double(const QString&)>& measure,
                          QStringList& lines)
{
    // The small tolerance keeps a line that measures exactly maxWidth, despite floating-point
    // rounding.
    const auto fits = [&](const QString& line) { return measure(line) <= maxWidth + 1e-6; };
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.isEmpty()) {
            lines.append(line);
            line.clear();
        }
        if (fits(word)) {
            line = word;
            continue;
        }
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, word);
        qsizetype start = 0;
        for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
            const QString piece = word.sliced(start, end - start);
            if (!line.isEmpty() && !fits(line + piece)) {
                lines.append(line);
                line.clear();
            }
            line += piece;
            start = end;
        }
    }
    if (!line.isEmpty() || lines.isEmpty()) {
        lines.append(line);
    }
}

} // namespace

// Each newline-separated paragraph is wrapped on its own, so explicit breaks are kept.
QStringList wrapTextToWidth(const QString& text, double maxWidth, const std::function<double(const QString&)>& measure)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QStringList paragraphLines;
        wrapParagraphToWidth(paragraph, maxWidth, measure, paragraphLines);
        lines += paragraphLines;
    }
    return lines;
}

QStringList wrapText(const QString& text, int maxChars)
{
    // A limit below 1 is raised to 1, so wrapParagraph always moves forward.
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
