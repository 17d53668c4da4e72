// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/log.h"

namespace korvel {
namespace {
std::FILE* g_stream = nullptr;
LogSink g_sink = nullptr;
void* g_sinkContext = nullptr;
} // namespace

void setLogStream(std::FILE* stream)
{
    g_stream = stream;
}

void setLogSink(LogSink sink, void* context)
{
    g_sink = sink;
    g_sinkContext = context;
}

void logLine(const QString& line)
{
    if (g_sink) {
        g_sink(line, g_sinkContext);
        return;
    }
    std::FILE* out = g_stream ? g_stream : stdout;
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}

} // namespace korvel
