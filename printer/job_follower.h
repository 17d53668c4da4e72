// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Following a job from the moment its bytes are handed over until the spooler has
// finished it. "Printed" means the spooler completed the job: a job it aborted, one
// held behind an offline, paperless or stopped printer, one that made no progress for
// the stall deadline, or one still unfinished at the ceiling is a failure with the
// reason, and any such job that could still print later is cancelled first, so paper
// never comes out for a receipt already reported as failed.
//
// A job the printer is working on is awaited: a long receipt on a slow head takes as
// long as it takes, up to a ceiling that grows with its length.

#include "spooler_job.h"

#include <chrono>
#include <functional>
#include <string>

namespace korvel::printer {

struct FollowResult {
    bool completed = false;
    std::string errorText; // when !completed
};

// Time as the follower sees it; tests replace both.
struct FollowClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;

    static FollowClock real();
};

// How long a job may take.
struct FollowLimits {
    // A job that waits or is held with nothing changing (its stage, the spooler's words,
    // its pages) this long is given up on. A job being printed is not.
    std::chrono::milliseconds stall{30000};
    // Whatever happens, following ends here; ceiling is the same as a duration, for the text.
    std::chrono::steady_clock::time_point until;
    std::chrono::milliseconds ceiling{30000};
};

// The head speed the ceiling allows for: slower than the thermal heads of shops (60 to
// 250 mm/s), so a head that prints at all finishes in time.
inline constexpr double kSlowHeadMmPerSecond = 40.0;

// The longest a print of heightPx rows at dpi may take: the stall deadline for the spooler
// to start, plus the receipt's length at the slow head speed.
std::chrono::milliseconds PrintCeiling(std::chrono::milliseconds stall, int heightPx, int dpi);

// The first look comes at once; the pause between looks starts at a few
// milliseconds, so a fast queue is answered almost as it completes, and grows to a
// quarter of a second for a job that takes its time.
FollowResult FollowJob(SpoolerJob& job, const FollowLimits& limits, const FollowClock& clock = FollowClock::real());

// What one look means: keep following (nullopt-like: empty verdict), or the end.
struct JobVerdict {
    bool finished = false;  // stop following
    bool completed = false; // the job printed
    bool cancel = false;    // it could still print later: take it back
    std::string errorText;
};
JobVerdict Judge(const JobSnapshot& snapshot);

// "30 seconds", "1500 ms".
std::string DurationText(std::chrono::milliseconds d);

} // namespace korvel::printer
