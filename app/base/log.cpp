// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/log.h"

#include <algorithm>

namespace korvel {
namespace {
// Null means standard output.
std::FILE* g_stream = nullptr;
// When set, the sink takes every line and the stream is not written.
LogSink g_sink = nullptr;
void* g_sinkContext = nullptr;

// Catches C0 controls, DEL, C1 controls, and the Unicode line and paragraph separators U+2028 and
// U+2029.
bool breaksTheLine(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString oneLine(const QString& text)
{
    // Returns the text unchanged when nothing needs escaping, so most lines are not copied.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return breaksTheLine(c.unicode()); })) {
        return text;
    }
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            if (breaksTheLine(c.unicode())) {
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

void setLogStream(std::FILE* stream)
{
    g_stream = stream;
}

void setLogSink(LogSink sink, void* context)
{
    // A null sink sends lines back to the stream.
    g_sink = sink;
    g_sinkContext = context;
}

void logLine(const QString& text)
{
    // Lines carry text from outside (a request's members, a backend's reply): escaped, it can
    // neither split a line nor forge one that looks like the program's own.
    const QString line = oneLine(text);
    if (g_sink) {
        // The sink receives the escaped line without a trailing newline.
        g_sink(line, g_sinkContext);
        return;
    }
    std::FILE* out = g_stream ? g_stream : stdout;
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out);
    std::fputc('\n', out);
    // Flushed after every line, so a line shows up at once even when the output is a pipe or a
    // file.
    std::fflush(out);
}

} // namespace korvel
