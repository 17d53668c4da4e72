// SPDX-License-Identifier: GPL-3.0-or-later
#include "job_follower.h"

#include <algorithm>
#include <thread>

namespace korvel::printer {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kFirstPause{4};
constexpr std::chrono::milliseconds kLongestPause{250};

std::string withMessage(std::string text, const std::string& message)
{
    if (!message.empty()) {
        text += ": " + message;
    }
    return text;
}

std::string stageWords(JobStage stage)
{
    switch (stage) {
    case JobStage::Waiting:
        return "waiting in the queue";
    case JobStage::Held:
        return "held in the queue";
    case JobStage::Printing:
        return "still printing";
    default:
        return "not finished";
    }
}

// Takes the job back and says so. A job the spooler finished while it was being
// given up on (the cancel then fails) did print.
FollowResult cancelled(SpoolerJob& job, std::string text)
{
    std::string cancelError;
    if (job.cancel(cancelError)) {
        return {false, text + "; the job was cancelled"};
    }
    const JobSnapshot after = job.look();
    if (after.seen && after.stage == JobStage::Completed) {
        return {true, {}};
    }
    return {false, text + "; cancelling the job failed: " + cancelError};
}

} // namespace

FollowClock FollowClock::real()
{
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

std::string DurationText(std::chrono::milliseconds d)
{
    if (d.count() % 1000 == 0) {
        return std::to_string(d.count() / 1000) + (d.count() == 1000 ? " second" : " seconds");
    }
    return std::to_string(d.count()) + " ms";
}

JobVerdict Judge(const JobSnapshot& snapshot)
{
    JobVerdict verdict;
    if (!snapshot.seen) {
        return verdict;
    }
    switch (snapshot.stage) {
    case JobStage::Completed:
        verdict.finished = verdict.completed = true;
        return verdict;
    case JobStage::Cancelled:
        verdict.finished = true;
        verdict.errorText = withMessage("Job was cancelled in the spooler", snapshot.message);
        return verdict;
    case JobStage::Aborted:
        verdict.finished = true;
        verdict.errorText = withMessage("Job aborted by the spooler", snapshot.message);
        return verdict;
    case JobStage::Stopped:
        // A stopped job prints when someone restarts it, long after the reply.
        verdict.finished = verdict.cancel = true;
        verdict.errorText = withMessage("Job stopped in the spooler", snapshot.message);
        return verdict;
    case JobStage::Waiting:
    case JobStage::Held:
    case JobStage::Printing:
        break;
    }
    if (snapshot.printer.problem != PrinterProblem::None) {
        verdict.finished = verdict.cancel = true;
        verdict.errorText = DescribeProblem(snapshot.printer);
    }
    return verdict;
}

FollowResult FollowJob(SpoolerJob& job, std::chrono::steady_clock::time_point until, std::chrono::milliseconds budget,
                       const FollowClock& clock)
{
    std::chrono::milliseconds pause = kFirstPause;
    JobSnapshot last;
    for (;;) {
        const JobSnapshot snapshot = job.look();
        if (snapshot.seen) {
            last = snapshot;
        } else {
            last.lookError = snapshot.lookError;
        }
        JobVerdict verdict = Judge(snapshot);
        if (verdict.finished) {
            if (verdict.cancel) {
                return cancelled(job, std::move(verdict.errorText));
            }
            return {verdict.completed, verdict.errorText};
        }
        const auto now = clock.now();
        if (now >= until) {
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        clock.sleep(std::min(pause, std::max(left, 1ms)));
        pause = std::min(kLongestPause, pause + pause / 4 + 1ms);
    }
    std::string text = "Job not finished within " + DurationText(budget);
    if (last.seen) {
        text += " (" + stageWords(last.stage) + ")";
    } else if (!last.lookError.empty()) {
        text += " (the spooler could not be asked: " + last.lookError + ")";
    }
    return cancelled(job, std::move(text));
}

} // namespace korvel::printer
