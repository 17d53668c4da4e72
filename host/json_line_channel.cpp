// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/json_line_channel.h"

#include "app/base/json_read.h"
#include "app/base/log.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace korvel {
namespace {

const QString kTag = QStringLiteral("[Background] ");

// A line this long without a newline is no command; it is dropped rather than buffered.
constexpr qsizetype kMaxLineBytes = 1 << 20;

// Keeps log lines short: a text over 80 characters keeps its first 80 and gets an ellipsis, so a
// 100-character command name is logged as 80 characters plus "…".
QString shortened(const QString& text)
{
    constexpr qsizetype kMax = 80;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

} // namespace

void JsonLineChannel::feed(const char* bytes, qsizetype size)
{
    // After a stop, or once the end of input is recorded, later bytes are dropped.
    if (stopped_ || inputEnd_) {
        return;
    }
    // Before delivery starts the bytes only accumulate; deliver_ handles them later.
    buffer_.append(bytes, size);
    if (delivering_) {
        handleLines_();
    }
}

void JsonLineChannel::endOfInput(const QString& error)
{
    if (stopped_ || inputEnd_) {
        return;
    }
    // Recorded even before delivery, so deliver_ can replay the end once handlers exist.
    inputEnd_ = error;
    if (!delivering_) {
        return;
    }
    handleLines_();
    // A trailing fragment counts as a line unless it is the tail of an over-long line being
    // discarded or a handler already stopped the service.
    if (!buffer_.isEmpty() && !discarding_ && !stopped_) {
        // Taken out first, so the buffer is already empty while the line's handler runs.
        const QByteArray last = std::exchange(buffer_, QByteArray());
        handleLine_(last);
    }
    buffer_.clear();
    if (stopped_) {
        return;
    }
    // Losing the controller ends the service through its own stop handler, not by exiting
    // directly.
    logLine(kTag + (error.isEmpty() ? QStringLiteral("End of input") : QStringLiteral("Input failed: ") + error));
    dispatch_(QStringLiteral("stop"), std::nullopt);
}

void JsonLineChannel::request(const QString& command, const QString& cause)
{
    if (stopped_) {
        return;
    }
    if (!delivering_) {
        // Queued with its cause; deliver_ replays them in arrival order before any input line.
        pendingRequests_.emplace_back(command, cause);
        return;
    }
    logLine(kTag + cause);
    dispatch_(command, std::nullopt);
}

void JsonLineChannel::listen(const QString& command, CommandHandler handler)
{
    // Listening again for a command replaces its handler.
    handlers_[command] = std::move(handler);
    // Delivery starts on the next turn of the loop, once the service has listened for every
    // command it knows.
    if (!delivering_ && !deliveryScheduled_ && !stopped_) {
        deliveryScheduled_ = true;
        // A zero-delay timer fires on a later event-loop turn, after the listen calls made in a
        // row by the service.
        QTimer::singleShot(0, this, [this] { deliver_(); });
    }
}

void JsonLineChannel::sendEvent(const QString& event, const Json& data)
{
    Json message = Json::object();
    message["event"] = ss(event);
    message["data"] = data;
    // Dumped on one line, with invalid UTF-8 replaced instead of throwing, and flushed at once so
    // the controller sees each event as it is sent.
    const std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void JsonLineChannel::stopService()
{
    stopped_ = true;
    // The flag comes first, so input or requests arriving before the loop exits are ignored.
    QCoreApplication::exit(0);
}

void JsonLineChannel::deliver_()
{
    if (stopped_) {
        return;
    }
    // Set before replaying, so the queued requests and lines are dispatched instead of queued
    // again.
    delivering_ = true;
    for (auto& [command, cause] : std::exchange(pendingRequests_, {})) {
        request(command, cause);
    }
    // inputEnd_ is cleared before calling endOfInput, whose guard would otherwise return at once.
    if (inputEnd_) {
        const QString error = *std::exchange(inputEnd_, std::nullopt);
        endOfInput(error);
    } else {
        handleLines_();
    }
}

void JsonLineChannel::handleLines_()
{
    qsizetype newline = -1;
    while (!stopped_ && (newline = buffer_.indexOf('\n')) >= 0) {
        const QByteArray line = buffer_.left(newline);
        // The newline goes with the line; the remainder waits for the next feed.
        buffer_.remove(0, newline + 1);
        // The first newline after an over-long line ends that line; its tail is dropped, not
        // parsed.
        if (discarding_) {
            discarding_ = false;
            continue;
        }
        handleLine_(line);
    }
    // Only the unfinished remainder is checked: past 1,048,576 bytes without a newline it is
    // thrown away and everything up to the next newline is skipped; the log line is written once
    // per such line.
    if (buffer_.size() > kMaxLineBytes) {
        if (!discarding_) {
            logLine(kTag + QStringLiteral("Ignored a line longer than %1 bytes").arg(kMaxLineBytes));
        }
        discarding_ = true;
        buffer_.clear();
    }
}

void JsonLineChannel::handleLine_(QByteArray line)
{
    // Accepts CRLF line ends.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    if (line.trimmed().isEmpty()) {
        return;
    }
    Json message;
    try {
        message = parseJson(std::string_view(line.constData(), static_cast<size_t>(line.size())));
    } catch (const std::exception& e) {
        logLine(kTag + QStringLiteral("Ignored a line that is not JSON: ") + QString::fromUtf8(e.what()));
        return;
    }
    // A JSON value that is not an object, such as an array or a number, counts as having no
    // command.
    const auto command = message.is_object() ? message.find("command") : message.end();
    if (command == message.end() || !command->is_string()) {
        logLine(kTag + QStringLiteral("Ignored a line without a command name"));
        return;
    }
    const auto data = message.find("data");
    std::optional<Json> payload;
    // A missing and a null data field both reach the handler as no payload.
    if (data != message.end() && !data->is_null()) {
        payload = *data;
    }
    dispatch_(qs(command->get<std::string>()), std::move(payload));
}

void JsonLineChannel::dispatch_(const QString& command, std::optional<Json> data)
{
    const auto handler = handlers_.find(command);
    if (handler == handlers_.end()) {
        logLine(kTag + QStringLiteral("Ignored the unknown command \"%1\"").arg(shortened(command)));
        return;
    }
    // Copied: a handler may listen again or stop the service while it runs.
    const CommandHandler run = handler->second;
    run(std::move(data));
}

} // namespace korvel
