// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QString>

#include <functional>
#include <optional>

namespace korvel {

// What a background-service host gives the service it runs: commands by name with an
// optional data object, named events back to whoever controls it, and a way to end the run.
// On a desktop the host is the --background process speaking JSON lines; tests use a fake.
class BackgroundServiceChannel {
public:
    using CommandHandler = std::function<void(std::optional<Json> data)>;

    virtual ~BackgroundServiceChannel() = default;

    // The host delivers commands only once the service listens, so none is lost while it
    // starts; a command nobody listens for is the host's to report.
    virtual void listen(const QString& command, CommandHandler handler) = 0;
    virtual void sendEvent(const QString& event, const Json& data) = 0;
    virtual void stopService() = 0;
};

} // namespace korvel
