// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"
#include "app/screens/update_offer.h"

#include <optional>

namespace korvel {

// What the version check found; the home screen knows it as the offered update.
using UpdateInfo = OfferedUpdate;

// Reads the "data" member of the version endpoint's JSON reply, with the download of the
// platform member named (shaped like "windows": "download_url" and "sha256"). None when "data"
// is absent (or null); throws FormatError when the reply or a member present with a value has
// another type than the one the endpoint promises, or "sha256" is not 64 hex digits. JSON null
// counts as absent.
std::optional<UpdateInfo> parseVersionReply(const Json& reply, int runningBuildNumber,
                                            const std::string& platformMember);

} // namespace korvel
