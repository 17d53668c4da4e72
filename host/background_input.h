// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace korvel {

class JsonLineChannel;

// Feeds the background service's command channel from standard input, and turns the operating
// system's requests into commands: stop (a stop signal, Ctrl+C, Ctrl+Break, the console or the
// session closing) and, where the system has one, restart (SIGHUP). One implementation per
// platform; the channel outlives it.
class BackgroundInput {
public:
    virtual ~BackgroundInput() = default;

    // Starts feeding the channel; nullptr (with a diagnostic) when it cannot.
    static std::unique_ptr<BackgroundInput> start(JsonLineChannel& channel);
};

} // namespace korvel
