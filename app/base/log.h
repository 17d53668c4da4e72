// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdio>

namespace korvel {

// Diagnostics are single lines on standard output, each starting with a bracketed
// component tag. The background mode moves them to standard error so that standard
// output carries only its machine-readable events.
// Control characters and line separators in `line` are written as escapes (\n, \r, \t, \uXXXX).
void logLine(const QString& line);
// `text` with those characters escaped, as logLine writes it.
QString oneLine(const QString& text);
void setLogStream(std::FILE* stream);

// Lets tests capture what was logged; pass nullptr to restore the stream.
using LogSink = void (*)(const QString& line, void* context);
void setLogSink(LogSink sink, void* context);

} // namespace korvel
