// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/printer_profile.h"

#include <array>
#include <utility>

namespace korvel {
namespace {

constexpr double kMmPerInch = 25.4;

// Only JSON integers within low..high inclusive count; a fraction, text or out-of-range value
// gives none, and the range check is what makes the narrowing to int exact.
std::optional<int> intIn(const Json& object, const char* key, int low, int high)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    const auto value = it->get<std::int64_t>();
    if (value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Names are matched exactly and case-sensitively against the table; an unknown name gives none, so
// the caller keeps its default.
template <typename Enum, size_t N>
std::optional<Enum> nameIn(const Json& object, const char* key,
                           const std::array<std::pair<const char*, Enum>, N>& names)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    for (const auto& [name, value] : names) {
        if (it->get_ref<const std::string&>() == name) {
            return value;
        }
    }
    return std::nullopt;
}

// These tables serve both reading through nameIn and writing through nameOf, so each stored name
// is defined once; the first entry is nameOf's fallback.
constexpr std::array<std::pair<const char*, CutMode>, 3> kCutNames{
    {{"full", CutMode::full}, {"partial", CutMode::partial}, {"none", CutMode::none}}};
constexpr std::array<std::pair<const char*, RasterCommand>, 2> kRasterNames{
    {{"gsv0", RasterCommand::gsv0}, {"escstar", RasterCommand::escstar}}};

template <typename Enum, size_t N>
QString nameOf(Enum value, const std::array<std::pair<const char*, Enum>, N>& names)
{
    for (const auto& [name, known] : names) {
        if (known == value) {
            return QString::fromLatin1(name);
        }
    }
    return QString::fromLatin1(names.front().first);
}

// The keys writeTo emits; presentIn treats any one of them, even with a null value, as a profile
// being set.
constexpr std::array<const char*, 6> kMembers{"dotsPerLine", "dpi", "cut", "feedLines", "rasterCommand", "drawer"};

std::optional<DrawerKick> drawerIn(const Json& object, const std::optional<DrawerKick>& fallback)
{
    const auto it = object.find("drawer");
    // A missing "drawer" keeps the fallback, which readFrom passes as the paper default's drawer.
    if (it == object.end()) {
        return fallback;
    }
    if (!it->is_object()) {
        // null (or anything that is not a pulse) means no drawer.
        return std::nullopt;
    }
    const std::optional<int> pin = intIn(*it, "pin", 2, 5);
    // intIn admits 2 to 5 and this keeps only 2 and 5: {"pin": 3} gives no drawer at all.
    if (!pin || (*pin != 2 && *pin != 5)) {
        return std::nullopt;
    }
    DrawerKick kick;
    kick.pin = *pin;
    // An out-of-range or non-integer pulse time keeps DrawerKick's own default rather than
    // dropping the drawer.
    kick.onMs = intIn(*it, "onMs", 0, PrinterProfile::kMaxPulseMs).value_or(kick.onMs);
    kick.offMs = intIn(*it, "offMs", 0, PrinterProfile::kMaxPulseMs).value_or(kick.offMs);
    return kick;
}

} // namespace

PrinterProfile PrinterProfile::defaultFor(PaperWidth paper)
{
    PrinterProfile profile;
    // 384 dots for 58 mm paper and 576 for 80 mm; every other field keeps PrinterProfile's member
    // defaults.
    profile.dotsPerLine = paper == PaperWidth::mm58 ? 384 : 576;
    return profile;
}

double PrinterProfile::widthMm() const
{
    // Printable width from dot count and resolution: 576 dots at 203 dpi is 576 × 25.4 / 203 ≈
    // 72.1 mm.
    return dotsPerLine * kMmPerInch / dpi;
}

void PrinterProfile::writeTo(Json& object) const
{
    object["dotsPerLine"] = dotsPerLine;
    object["dpi"] = dpi;
    object["cut"] = ss(cutModeName(cut));
    object["feedLines"] = feedLines;
    object["rasterCommand"] = ss(rasterCommandName(rasterCommand));
    // No drawer writes no key; on reading, a missing "drawer" keeps the paper default's drawer.
    if (drawer) {
        Json kick = Json::object();
        kick["pin"] = drawer->pin;
        kick["onMs"] = drawer->onMs;
        kick["offMs"] = drawer->offMs;
        object["drawer"] = std::move(kick);
    }
}

bool PrinterProfile::presentIn(const Json& object)
{
    for (const char* member : kMembers) {
        if (object.contains(member)) {
            return true;
        }
    }
    return false;
}

PrinterProfile PrinterProfile::readFrom(const Json& object, PaperWidth paper)
{
    // Starting from the paper's default means each member that is missing or rejected keeps that
    // default: a "dotsPerLine" above kMaxDots leaves 576 on mm80.
    PrinterProfile profile = defaultFor(paper);
    profile.dotsPerLine = intIn(object, "dotsPerLine", kMinDots, kMaxDots).value_or(profile.dotsPerLine);
    profile.dpi = intIn(object, "dpi", kMinDpi, kMaxDpi).value_or(profile.dpi);
    profile.cut = nameIn(object, "cut", kCutNames).value_or(profile.cut);
    profile.feedLines = intIn(object, "feedLines", 0, kMaxFeedLines).value_or(profile.feedLines);
    profile.rasterCommand = nameIn(object, "rasterCommand", kRasterNames).value_or(profile.rasterCommand);
    profile.drawer = drawerIn(object, profile.drawer);
    return profile;
}

QString cutModeName(CutMode cut)
{
    return nameOf(cut, kCutNames);
}

QString rasterCommandName(RasterCommand command)
{
    return nameOf(command, kRasterNames);
}

} // namespace korvel
