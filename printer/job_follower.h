// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Following a job from the moment its bytes are handed over until the spooler has
// finished it. "Printed" means the spooler completed the job: a job it aborted, one
// held behind an offline, paperless or stopped printer, or one still unfinished
// when the caller's time is up is a failure with the reason, and any such job that
// could still print later is cancelled first, so paper never comes out for a
// receipt already reported as failed.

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

// The first look comes at once; the pause between looks starts at a few
// milliseconds, so a fast queue is answered almost as it completes, and grows to a
// quarter of a second for a job that takes its time.
FollowResult FollowJob(SpoolerJob& job, std::chrono::steady_clock::time_point until, std::chrono::milliseconds budget,
                       const FollowClock& clock = FollowClock::real());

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
