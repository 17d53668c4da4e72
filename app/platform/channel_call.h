// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/platform/printer_host.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace korvel {

// Calls a channel method and awaits its reply on the calling thread's event loop. The reply
// comes back from the host's printer thread; after the deadline the call counts as failed and
// a late reply is dropped. An empty optional means the deadline passed.
QCoro::Task<std::optional<printer::ChannelReply>> callWithDeadline(std::shared_ptr<PrinterHost> host,
                                                                   std::string method, printer::ChannelValue args,
                                                                   std::chrono::milliseconds deadline);

} // namespace korvel
