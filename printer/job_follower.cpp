// SPDX-License-Identifier: GPL-3.0-or-later
#include "job_follower.h"

#include <algorithm>
#include <thread>

namespace korvel::printer {

namespace {

using namespace std::chrono_literals;

// The pause between looks starts here and grows each look by a quarter plus 1 ms: 4, 6, 8, 11, 14
// ms and so on, until it reaches kLongestPause.
constexpr std::chrono::milliseconds kFirstPause{4};
constexpr std::chrono::milliseconds kLongestPause{250};

// Appends the spooler's own words after a colon, and leaves the text alone when there are none.
std::string withMessage(std::string text, const std::string& message)
{
    if (!message.empty()) {
        text += ": " + message;
    }
    return text;
}

// Completed, Cancelled, Aborted and Stopped all fall to the default wording.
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
    // After a failed cancel, a fresh look decides the outcome. Only a Completed stage turns the
    // failure into success; any other answer, an unseen job included, reports the cancel error.
    const JobSnapshot after = job.look();
    if (after.seen && after.stage == JobStage::Completed) {
        return {true, {}};
    }
    return {false, text + "; cancelling the job failed: " + cancelError};
}

} // namespace

FollowClock FollowClock::real()
{
    // steady_clock does not jump when the system time is changed, so the deadlines measured
    // against it do not either.
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

std::string DurationText(std::chrono::milliseconds d)
{
    // Whole seconds are written as seconds, singular only for exactly 1000 ms; 0 ms gives "0
    // seconds" and 1500 ms gives "1500 ms".
    if (d.count() % 1000 == 0) {
        return std::to_string(d.count() / 1000) + (d.count() == 1000 ? " second" : " seconds");
    }
    return std::to_string(d.count()) + " ms";
}

JobVerdict Judge(const JobSnapshot& snapshot)
{
    JobVerdict verdict;
    // An unseen job, for instance when the spooler could not be asked, gets the empty verdict, and
    // following goes on.
    if (!snapshot.seen) {
        return verdict;
    }
    switch (snapshot.stage) {
    case JobStage::Completed:
        verdict.finished = verdict.completed = true;
        return verdict;
    // Cancelled and Aborted are already final in the spooler, so the verdict ends following
    // without asking for a cancel.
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
    // Printer problems count only while the job is waiting, held or printing. Such a job could
    // still print once the problem clears, so cancel is set.
    if (snapshot.printer.problem != PrinterProblem::None) {
        verdict.finished = verdict.cancel = true;
        verdict.errorText = DescribeProblem(snapshot.printer);
    }
    return verdict;
}

std::chrono::milliseconds PrintCeiling(std::chrono::milliseconds stall, int heightPx, int dpi)
{
    if (heightPx <= 0 || dpi <= 0) {
        return stall;
    }
    // Example: 2000 rows at 203 dpi are 250.2 mm, which take 6256 ms at 40 mm/s after truncation,
    // so a 30 s stall gives a ceiling of 36256 ms.
    const double lengthMm = heightPx * 25.4 / dpi;
    const auto printing = std::chrono::milliseconds(static_cast<long long>(lengthMm / kSlowHeadMmPerSecond * 1000.0));
    return stall + printing;
}

namespace {

// Something the spooler says about the job changed: it is moving.
bool moved(const JobSnapshot& before, const JobSnapshot& now)
{
    // Only the printer's message is compared, not its problem value.
    return before.seen != now.seen || before.stage != now.stage || before.message != now.message ||
           before.progress != now.progress || before.printer.message != now.printer.message;
}

// Where the job stood when it was given up on: its last stage seen, or why nobody could tell.
std::string why(const JobSnapshot& lastSeen, const std::string& lookError)
{
    // Prefers the last stage seen over a look error, even when later looks failed.
    if (lastSeen.seen) {
        return " (" + stageWords(lastSeen.stage) + ")";
    }
    if (!lookError.empty()) {
        return " (the spooler could not be asked: " + lookError + ")";
    }
    return {};
}

} // namespace

FollowResult FollowJob(SpoolerJob& job, const FollowLimits& limits, const FollowClock& clock)
{
    std::chrono::milliseconds pause = kFirstPause;
    JobSnapshot previous;
    JobSnapshot lastSeen;
    std::string lookError;
    // looked forces the first look to count as movement, so the stall is measured from the first
    // answer, not from before the first request.
    bool looked = false;
    auto lastMove = clock.now();
    for (;;) {
        const JobSnapshot snapshot = job.look();
        const auto now = clock.now();
        // A job the printer works on is moving even when the spooler has no count to show.
        if (!looked || moved(previous, snapshot) || (snapshot.seen && snapshot.stage == JobStage::Printing)) {
            lastMove = now;
        }
        looked = true;
        previous = snapshot;
        // lastSeen keeps the latest answered look and lookError the latest failed one. Each
        // survives looks of the other kind, so why() has both when giving up.
        if (snapshot.seen) {
            lastSeen = snapshot;
        } else {
            lookError = snapshot.lookError;
        }
        // The verdict is checked before the deadlines, so a job found completed on the look that
        // passes a deadline still counts as printed.
        JobVerdict verdict = Judge(snapshot);
        if (verdict.finished) {
            if (verdict.cancel) {
                return cancelled(job, std::move(verdict.errorText));
            }
            return {verdict.completed, verdict.errorText};
        }
        // Printing resets lastMove on every look, so only the ceiling below can end a job that the
        // printer is working on.
        if (now - lastMove >= limits.stall) {
            return cancelled(job, "Job made no progress for " + DurationText(limits.stall) + why(lastSeen, lookError));
        }
        if (now >= limits.until) {
            return cancelled(job, "Job not finished within " + DurationText(limits.ceiling) + why(lastSeen, lookError));
        }
        // The sleep is cut short so the next look falls on whichever deadline comes first. It
        // lasts at least 1 ms, so the loop never spins.
        const auto stallAt = lastMove + limits.stall;
        const auto next = std::min(limits.until, stallAt);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
        clock.sleep(std::min(pause, std::max(left, 1ms)));
        pause = std::min(kLongestPause, pause + pause / 4 + 1ms);
    }
}

} // namespace korvel::printer
