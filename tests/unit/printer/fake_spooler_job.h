// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/job_follower.h"
#include "printer/spooler_job.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace korvel::printer::test {

// A job whose looks follow a script (the last look repeats) and whose cancel
// answers as told; records how often each was asked.
class FakeSpoolerJob final : public SpoolerJob {
public:
    std::vector<JobSnapshot> looks;
    bool cancelOk = true;
    std::string cancelError = "(err=1)";
    int looked = 0;
    int cancelled = 0;

    JobSnapshot look() override
    {
        const std::size_t i = std::min(static_cast<std::size_t>(looked), looks.size() - 1);
        ++looked;
        return looks[i];
    }
    bool cancel(std::string& errorText) override
    {
        ++cancelled;
        if (!cancelOk) {
            errorText = cancelError;
        }
        return cancelOk;
    }
};

// Hands out the shared fake, so a test keeps it after the follower is done with it.
class SharedSpoolerJob final : public SpoolerJob {
public:
    explicit SharedSpoolerJob(std::shared_ptr<FakeSpoolerJob> job)
        : job_(std::move(job))
    {
    }
    JobSnapshot look() override { return job_->look(); }
    bool cancel(std::string& errorText) override { return job_->cancel(errorText); }

private:
    std::shared_ptr<FakeSpoolerJob> job_;
};

inline JobSnapshot seen(JobStage stage, std::string message = {}, PrinterProblem problem = PrinterProblem::None,
                        std::string printerMessage = {})
{
    JobSnapshot s;
    s.seen = true;
    s.stage = stage;
    s.message = std::move(message);
    s.printer.known = true;
    s.printer.problem = problem;
    s.printer.message = std::move(printerMessage);
    return s;
}

// Time that moves only when the follower sleeps; records the pauses.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    std::vector<std::chrono::milliseconds> pauses;

    FollowClock clock()
    {
        return {[this] { return now; },
                [this](std::chrono::milliseconds d) {
                    pauses.push_back(d);
                    now += d;
                }};
    }
};

} // namespace korvel::printer::test
