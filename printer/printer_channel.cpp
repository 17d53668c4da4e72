// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer_channel.h"

#include "job_follower.h"
#include "printer_list.h"
#include "printer_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace korvel::printer {

namespace {

ChannelReply listPrinters(PrinterSystem& system)
{
    PrinterListResult result = system.listPrinters();
    if (!result.ok) {
        return ChannelReply::error("ENUM_FAILED", "EnumPrinters failed");
    }
    ChannelList names;
    names.reserve(result.names.size());
    for (std::string& name : result.names) {
        names.emplace_back(std::move(name));
    }
    return ChannelReply::success(std::move(names));
}

const ChannelValue* find(const ChannelMap& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

const std::int32_t* positiveInt32(const ChannelValue* value)
{
    const std::int32_t* i = value->as<std::int32_t>();
    return i != nullptr && *i > 0 ? i : nullptr;
}

using Clock = std::chrono::steady_clock;

// How long the caller waits for the reply: its "deadlineMs", or the application's own
// 30 seconds for a caller that does not say.
std::chrono::milliseconds callerDeadline(const ChannelMap& map)
{
    const ChannelValue* value = find(map, "deadlineMs");
    const std::int32_t* ms = value != nullptr ? positiveInt32(value) : nullptr;
    return std::chrono::milliseconds(ms != nullptr ? *ms : 30000);
}

// Following stops early enough for the cancel and the reply to reach the caller
// before it gives up: a tenth of its time, at least 50 ms and at most a second.
Clock::time_point followUntil(Clock::time_point start, std::chrono::milliseconds deadline)
{
    const auto margin = std::clamp(deadline / 10, std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
    return start + std::max(deadline - margin, std::chrono::milliseconds(0));
}

// The bytes are with the spooler: the reply waits for the spooler's verdict.
ChannelReply followed(PrinterSystem& system, const std::string& printerName, int jobId, const char* code,
                      const char* prefix, const FollowLimits& limits)
{
    if (jobId == 0) {
        return ChannelReply::success(true);
    }
    const std::unique_ptr<SpoolerJob> job = system.watchJob(printerName, jobId);
    const FollowResult result = FollowJob(*job, limits);
    if (result.completed) {
        return ChannelReply::success(true);
    }
    return ChannelReply::error(code, prefix + result.errorText);
}

// The optional members that say how the printer's job ends. Absent members keep the
// defaults (GS v 0, no feed, full cut, no drawer): older callers print as before.
bool readFinish(const ChannelMap& map, EscPosOptions& options)
{
    if (const ChannelValue* value = find(map, "cut")) {
        const std::string* cut = value->as<std::string>();
        if (cut == nullptr) {
            return false;
        }
        if (*cut == "full") {
            options.cut = EscPosCut::full;
        } else if (*cut == "partial") {
            options.cut = EscPosCut::partial;
        } else if (*cut == "none") {
            options.cut = EscPosCut::none;
        } else {
            return false;
        }
    }
    if (const ChannelValue* value = find(map, "rasterCommand")) {
        const std::string* command = value->as<std::string>();
        if (command == nullptr || (*command != "gsv0" && *command != "escstar")) {
            return false;
        }
        options.raster = *command == "escstar" ? EscPosRaster::escstar : EscPosRaster::gsv0;
    }
    if (const ChannelValue* value = find(map, "feedLines")) {
        const std::int32_t* lines = value->as<std::int32_t>();
        if (lines == nullptr || *lines < 0 || *lines > 255) {
            return false;
        }
        options.feedLines = *lines;
    }
    if (const ChannelValue* value = find(map, "drawer")) {
        const ChannelMap* drawer = value->as<ChannelMap>();
        if (drawer == nullptr) {
            return false;
        }
        const ChannelValue* pin = find(*drawer, "pin");
        const ChannelValue* on = find(*drawer, "onMs");
        const ChannelValue* off = find(*drawer, "offMs");
        const std::int32_t* pinValue = pin != nullptr ? pin->as<std::int32_t>() : nullptr;
        const std::int32_t* onValue = on != nullptr ? on->as<std::int32_t>() : nullptr;
        const std::int32_t* offValue = off != nullptr ? off->as<std::int32_t>() : nullptr;
        if (pinValue == nullptr || (*pinValue != 2 && *pinValue != 5) || onValue == nullptr || offValue == nullptr ||
            *onValue < 0 || *onValue > 510 || *offValue < 0 || *offValue > 510) {
            return false;
        }
        options.drawer = EscPosPulse{*pinValue, *onValue, *offValue};
    }
    return true;
}

ChannelReply rasterPrint(const ChannelValue& args, PrinterSystem& system)
{
    const Clock::time_point start = Clock::now();
    const ChannelMap* map = args.as<ChannelMap>();
    if (map == nullptr) {
        return ChannelReply::error("INVALID_ARGS", "Expected map");
    }
    const ChannelValue* nameValue = find(*map, "printerName");
    const ChannelValue* pixelsValue = find(*map, "pixels");
    const ChannelValue* widthValue = find(*map, "widthPx");
    const ChannelValue* heightValue = find(*map, "heightPx");
    const ChannelValue* dpiValue = find(*map, "dpi");
    if (!nameValue || !pixelsValue || !widthValue || !heightValue || !dpiValue) {
        return ChannelReply::error("MISSING_ARGS", "printerName, pixels, widthPx, heightPx, dpi required");
    }
    const std::string* name = nameValue->as<std::string>();
    const ChannelBytes* pixels = pixelsValue->as<ChannelBytes>();
    const std::int32_t* width = positiveInt32(widthValue);
    const std::int32_t* height = positiveInt32(heightValue);
    const std::int32_t* dpi = positiveInt32(dpiValue);
    if (!name || !pixels || !width || !height || !dpi) {
        return ChannelReply::error("INVALID_TYPES", "Type mismatch or zero values");
    }
    // Unsigned 64 bits: (2^31 - 1)^2 * 4 still fits, a signed product need not.
    const std::uint64_t needed = static_cast<std::uint64_t>(*width) * static_cast<std::uint64_t>(*height) * 4u;
    if (static_cast<std::uint64_t>(pixels->size()) < needed) {
        return ChannelReply::error("INVALID_PIXELS", "pixels buffer too small");
    }

    EscPosOptions finish;
    if (!readFinish(*map, finish)) {
        return ChannelReply::error("INVALID_TYPES", "cut, feedLines, rasterCommand or drawer not understood");
    }

    // The caller's deadline is how long a job may stand still; a long receipt gets the time
    // a slow head needs on top, and the caller waits as long (PrintCeiling on both sides).
    FollowLimits limits;
    limits.stall = callerDeadline(*map);
    limits.ceiling = PrintCeiling(limits.stall, *height, *dpi);
    limits.until = followUntil(start, limits.ceiling);

    std::string errorText;
    bool switchToEscPos = false;
    int jobId = 0;
    if (system.printDriverPage(*name, pixels->data(), *width, *height, *dpi, switchToEscPos, errorText, jobId)) {
        ChannelReply reply = followed(system, *name, jobId, "GDI_FAILED", "", limits);
        if (reply.isSuccess() && finish.drawer) {
            // A driver knows nothing of the drawer: its kick goes as a RAW job of its own once
            // the receipt is out. The receipt printed either way, so a refused kick does not
            // turn it into a failure.
            std::string kickError;
            system.printRaw(*name, EscPosDrawerKick(*finish.drawer), kickError);
        }
        return reply;
    }
    if (!switchToEscPos) {
        return ChannelReply::error("GDI_FAILED", errorText);
    }
    if (system.printEscPos(*name, pixels->data(), *width, *height, finish, errorText, jobId)) {
        return followed(system, *name, jobId, "PRINT_FAILED", "EscPos: ", limits);
    }
    return ChannelReply::error("PRINT_FAILED", errorText);
}

} // namespace

ChannelReply HandlePrinterCall(const std::string& method, const ChannelValue& args, PrinterSystem& system)
{
    if (method == "listPrinters") {
        return listPrinters(system);
    }
    if (method == "rasterPrint") {
        return rasterPrint(args, system);
    }
    return NotImplementedReply(method);
}

ChannelReply HandlePrinterCall(const std::string& method, const ChannelValue& args)
{
    const std::unique_ptr<PrinterSystem> system = MakeOsPrinterSystem();
    return HandlePrinterCall(method, args, *system);
}

ChannelReply NotImplementedReply(const std::string& method)
{
    return ChannelReply::notImplemented("No implementation found for method " + method + " on channel " +
                                        kPrinterChannelName);
}

PrinterChannel::PrinterChannel(std::unique_ptr<PrinterSystem> system)
{
    if (!system) {
        system = MakeOsPrinterSystem();
    }
    // The handler owns the system: a thread ended from inside a reply callback finishes its
    // queue on its own, after this object is gone.
    thread_ = std::make_unique<PrinterThread>(
        [system = std::shared_ptr<PrinterSystem>(std::move(system))](
            const std::string& method, const ChannelValue& args) { return HandlePrinterCall(method, args, *system); });
}

PrinterChannel::~PrinterChannel() = default;

void PrinterChannel::invoke(std::string method, ChannelValue args, ReplyCallback onReply, StillWanted stillWanted)
{
    thread_->post(std::move(method), std::move(args), std::move(onReply), std::move(stillWanted));
}

PrinterListResult ListPrinters()
{
    return MakeOsPrinterSystem()->listPrinters();
}

PrinterState QueryPrinterState(const std::string& printerName)
{
    return MakeOsPrinterSystem()->printerState(printerName);
}

} // namespace korvel::printer
