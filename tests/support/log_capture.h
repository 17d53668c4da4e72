// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/log.h"

#include <QStringList>

namespace korvel::test {

// Collects what is logged while it lives.
class LogCapture {
public:
    // Installs append_ as the log sink with this object as its context pointer. The destructor
    // removes the sink again, and copying is deleted so only one object is tied to that pointer.
    LogCapture() { setLogSink(&LogCapture::append_, this); }
    ~LogCapture() { setLogSink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    QString joined() const { return lines_.join(u'\n'); }
    void clear() { lines_.clear(); }

private:
    // Called by the log with the context given at construction; appends in arrival order.
    static void append_(const QString& line, void* self) { static_cast<LogCapture*>(self)->lines_.append(line); }
    QStringList lines_;
};

} // namespace korvel::test
