// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/version_reply.h"

#include "app/models/parse_errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvel {
namespace {

// Throws TypeError naming the key and the expected kind; being noreturn, callers need no value
// after the call.
[[noreturn]] void typeError(const char* key, const char* expected)
{
    throw TypeError(std::string("Type error: \"") + key + "\" is not " + expected);
}

// Gives a pointer into the object, or nullptr when the key is missing or holds JSON null, so every
// reader below treats null as absent.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Absent or null gives nullopt; any present value that is not a JSON string throws instead of
// being read as empty.
std::optional<QString> text(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        typeError(key, "text");
    }
    return qs(value->get<std::string>());
}

// A missing code counts as 0, which is never above a non-negative running build number.
long long versionCode(const Json& data)
{
    const Json* value = member(data, "version_code");
    if (value == nullptr) {
        return 0;
    }
    if (!value->is_number()) {
        typeError("version_code", "a number");
    }
    // Unsigned integers above the long long maximum are clamped to it, so 18446744073709551615
    // reads as 9223372036854775807.
    if (value->is_number_integer()) {
        return value->is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(
                                                 value->get<std::uint64_t>(), std::numeric_limits<long long>::max()))
                                           : value->get<long long>();
    }
    // A fractional code is truncated toward zero (41.9 gives 41); values at or beyond plus or
    // minus 9.2e18 saturate, which keeps the cast inside the long long range.
    const double truncated = std::trunc(value->get<double>());
    if (truncated >= 9.2e18) {
        return std::numeric_limits<long long>::max();
    }
    if (truncated <= -9.2e18) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(truncated);
}

// Absent gives an empty string; the text is trimmed and lowercased before the check, so an
// uppercase digest with spaces around it is accepted.
QString checksum(const Json& platform)
{
    const std::optional<QString> value = text(platform, "sha256");
    if (!value) {
        return {};
    }
    const QString hex = value->trimmed().toLower();
    bool valid = hex.size() == 64;
    for (const QChar c : hex) {
        valid = valid && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    }
    // An announced checksum that cannot be compared must not quietly turn into no check.
    if (!valid) {
        throw FormatError("Format error: \"sha256\" is not 64 hex digits");
    }
    return hex;
}

} // namespace

// Only the top level can raise FormatError for its own type; each member is then checked where it
// is read, with the version code first.
std::optional<UpdateInfo> parseVersionReply(const Json& reply, int runningBuildNumber,
                                            const std::string& platformMember)
{
    if (!reply.is_object()) {
        throw FormatError("Format error: the version reply is not a JSON object");
    }
    const Json* data = member(reply, "data");
    if (data == nullptr) {
        return std::nullopt;
    }
    if (!data->is_object()) {
        typeError("data", "an object");
    }
    UpdateInfo info;
    const long long code = versionCode(*data);
    info.version = text(*data, "version").value_or(QString());
    // Without the platform member, the download URL and the checksum keep their defaults.
    if (const Json* platform = member(*data, platformMember.c_str())) {
        if (!platform->is_object()) {
            typeError(platformMember.c_str(), "an object");
        }
        info.downloadUrl = text(*platform, "download_url");
        info.sha256 = checksum(*platform);
    }
    info.releaseNotes = text(*data, "release_notes").value_or(QString());
    if (const Json* mandatory = member(*data, "is_mandatory")) {
        if (!mandatory->is_boolean()) {
            typeError("is_mandatory", "true or false");
        }
        info.isMandatory = mandatory->get<bool>();
    }
    info.versionCode = code;
    // The comparison is strict: code 121 against running build 120 offers an update, while 120
    // against 120 does not.
    info.hasUpdate = code > runningBuildNumber;
    return info;
}

} // namespace korvel
