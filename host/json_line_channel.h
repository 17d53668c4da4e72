// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/background_service_channel.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korvel {

// The background service's command channel as JSON lines: commands arrive as
// {"command": name, "data": …} lines, events leave as {"event": name, "data": …} lines on
// standard output. Where the bytes come from and how the operating system asks for a stop or
// a restart belong to the platform's input (background_input.h), which feeds this channel.
class JsonLineChannel : public QObject, public BackgroundServiceChannel {
public:
    JsonLineChannel() = default;

    // Input bytes, in order. Lines are handled only once the service listens, so none is lost
    // while it starts.
    void feed(const char* bytes, qsizetype size);
    // The input is over (error empty at a plain end). A last line without a newline still
    // counts; then the service stops, since its controller has gone.
    void endOfInput(const QString& error);
    // A stop or restart the operating system asked for (a signal, a console event); the
    // cause is logged.
    void request(const QString& command, const QString& cause);

    void listen(const QString& command, CommandHandler handler) override;
    void sendEvent(const QString& event, const Json& data) override;
    void stopService() override;

private:
    void deliver_();
    void handleLines_();
    void handleLine_(QByteArray line);
    void dispatch_(const QString& command, std::optional<Json> data);

    std::map<QString, CommandHandler> handlers_;
    QByteArray buffer_;
    std::optional<QString> inputEnd_;
    std::vector<std::pair<QString, QString>> pendingRequests_;
    bool discarding_ = false;
    bool delivering_ = false;
    bool deliveryScheduled_ = false;
    bool stopped_ = false;
};

} // namespace korvel
