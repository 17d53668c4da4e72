// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_spooler_job.h"
#include "printer/job_follower.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvel::printer {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::FakeSpoolerJob;
using test::seen;

// What one follow ended with: whether FollowJob reported the job completed, the error text it
// gave, and how many times the fake job's cancel was called.
struct Outcome {
    bool completed;
    std::string errorText;
    int cancels;
};

// Runs FollowJob against a FakeSpoolerJob that replays the given looks, on a fake clock, so no
// real time passes. The one budget fills all three FollowLimits members, so a 2 s budget makes the
// stall limit, the deadline and the duration named in the text all 2 seconds. With cancelOk false
// the fake job refuses to cancel.
Outcome follow(std::vector<JobSnapshot> looks, std::chrono::milliseconds budget = 30s, bool cancelOk = true)
{
    FakeSpoolerJob job;
    job.looks = std::move(looks);
    job.cancelOk = cancelOk;
    FakeClock time;
    // The fake clock's pauses move time.now forward; the test at the deadline below relies on
    // this.
    const FollowResult r = FollowJob(job, FollowLimits{budget, time.now + budget, budget}, time.clock());
    return {r.completed, r.errorText, job.cancelled};
}

TEST(FollowJob, EndsWithTheSpoolersVerdictAndTakesBackWhatCouldStillPrint)
{
    // A snapshot whose look itself failed. It carries only lookError, and that text is quoted
    // unchanged inside the stall message of the last case.
    JobSnapshot unreachable;
    unreachable.lookError = "(err=1280): No such file or directory";
    struct Case {
        const char* name;
        std::vector<JobSnapshot> looks;
        Outcome expected;
    };
    // The stages Completed, Aborted and Cancelled end the follow at once with no cancel. A Stopped
    // stage or any printer problem ends it at once with one cancel and "; the job was cancelled"
    // appended. Held, or a spooler that cannot be asked, ends only when the 2 s stall limit runs
    // out, with the reason in parentheses. A spooler message that only repeats the plain words
    // ("Out of paper") is dropped, while "Printer not responding" is added after a colon.
    const std::vector<Case> cases = {
        {"completed after printing",
         {seen(JobStage::Waiting), seen(JobStage::Printing), seen(JobStage::Completed)},
         {true, "", 0}},
        {"aborted with the spooler's words",
         {seen(JobStage::Printing), seen(JobStage::Aborted, "Unable to open print file: Permission denied")},
         {false, "Job aborted by the spooler: Unable to open print file: Permission denied", 0}},
        {"cancelled by someone else", {seen(JobStage::Cancelled)}, {false, "Job was cancelled in the spooler", 0}},
        {"stopped: cancelled before it prints on a restart",
         {seen(JobStage::Stopped, "Backend failed")},
         {false, "Job stopped in the spooler: Backend failed; the job was cancelled", 1}},
        {"out of paper while waiting",
         {seen(JobStage::Waiting), seen(JobStage::Printing, "", PrinterProblem::OutOfPaper, "Out of paper")},
         {false, "Printer is out of paper; the job was cancelled", 1}},
        {"offline, the spooler's words added",
         {seen(JobStage::Printing, "", PrinterProblem::Offline, "Printer not responding")},
         {false, "Printer is offline: Printer not responding; the job was cancelled", 1}},
        {"queue stopped",
         {seen(JobStage::Waiting, "", PrinterProblem::Stopped)},
         {false, "Printer queue is stopped; the job was cancelled", 1}},
        {"held with nothing moving",
         {seen(JobStage::Held)},
         {false, "Job made no progress for 2 seconds (held in the queue); the job was cancelled", 1}},
        {"the spooler never answered",
         {unreachable},
         {false,
          "Job made no progress for 2 seconds (the spooler could not be asked: (err=1280): No such file or "
          "directory); the job was cancelled",
          1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2 s budget makes the stall text read "2 seconds", as DurationText below writes whole
        // seconds.
        const Outcome o = follow(c.looks, 2s);
        EXPECT_EQ(o.completed, c.expected.completed);
        EXPECT_EQ(o.errorText, c.expected.errorText);
        EXPECT_EQ(o.cancels, c.expected.cancels);
    }
}

TEST(FollowJob, ACancelThatFailsIsReportedUnlessTheJobFinishedMeanwhile)
{
    // When the cancel is refused, the error says so in place of "the job was cancelled", and
    // completed stays false.
    const Outcome refused = follow({seen(JobStage::Printing, "", PrinterProblem::PaperJam)}, 1s, false);
    EXPECT_FALSE(refused.completed);
    EXPECT_EQ(refused.errorText, "Printer has a paper jam; cancelling the job failed: (err=1)");

    // Seen jammed, then finished before the cancel reached it: it printed.
    const Outcome raced =
        follow({seen(JobStage::Printing, "", PrinterProblem::PaperJam), seen(JobStage::Completed)}, 1s, false);
    // After the refused cancel a later look sees Completed, and that verdict wins: no error is
    // reported.
    EXPECT_TRUE(raced.completed);
    EXPECT_EQ(raced.errorText, "");
}

// With the job printing until the end, the pauses between looks start at 5 ms or less. They stay
// at 30 ms or less for the first 100 ms, never exceed 250 ms, and never shrink. The follow stops
// exactly at the 5 s deadline with one cancel.
TEST(FollowJob, LooksOftenAtFirstThenLessOftenAndStopsAtTheDeadline)
{
    FakeSpoolerJob job;
    job.looks = {seen(JobStage::Printing)};
    FakeClock time;
    const auto start = time.now;
    FollowJob(job, FollowLimits{5s, start + 5s, 5s}, time.clock());
    // At least ten pauses are needed for the growth checks below to mean anything.
    ASSERT_GE(time.pauses.size(), 10u);
    EXPECT_LE(time.pauses.front(), 5ms);
    // A fast queue is seen finishing within a few ms during its first tenth of a second.
    std::chrono::milliseconds elapsed{0};
    for (const auto p : time.pauses) {
        if (elapsed < 100ms) {
            EXPECT_LE(p, 30ms);
        }
        EXPECT_LE(p, 250ms);
        elapsed += p;
    }
    // The last pause is left out of the ordering check: it is cut short so that it ends on the
    // deadline, and can be shorter than the one before it.
    for (std::size_t i = 1; i < time.pauses.size() - 1; ++i) {
        EXPECT_GE(time.pauses[i], time.pauses[i - 1]);
    }
    EXPECT_EQ(time.now, start + 5s) << "the last pause ends exactly at the deadline";
    // About 40 looks in 5 seconds, not thousands.
    EXPECT_LT(job.looked, 60);
    // A job still printing when the deadline comes is cancelled once.
    EXPECT_EQ(job.cancelled, 1);
}

// A job whose look depends on how long it has been followed: each entry holds from its time on.
class TimedJob final : public SpoolerJob {
public:
    // Takes the clock's current time as the start. Each script entry pairs an offset from that
    // start with the snapshot that holds from then on.
    TimedJob(FakeClock& clock, std::vector<std::pair<std::chrono::milliseconds, JobSnapshot>> script)
        : clock_(clock)
        , start_(clock.now)
        , script_(std::move(script))
    {
    }
    JobSnapshot look() override
    {
        // Starting from the first entry covers a script whose first offset lies above zero. The
        // loop keeps the last entry whose offset has passed, so entries must be in ascending
        // order. Example: with {0s Waiting, 1s Printing, 50s Completed}, a look at 1.2 s returns
        // Printing.
        JobSnapshot now = script_.front().second;
        for (const auto& [from, snapshot] : script_) {
            if (clock_.now - start_ >= from) {
                now = snapshot;
            }
        }
        return now;
    }
    // Always accepts the cancel, leaves the error string untouched, and records how long after the
    // start it came.
    bool cancel(std::string&) override
    {
        cancelledAt = clock_.now - start_;
        return true;
    }
    // Stays empty unless cancel was called; the test below compares it with the expected time.
    std::optional<std::chrono::steady_clock::duration> cancelledAt;

private:
    FakeClock& clock_;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::pair<std::chrono::milliseconds, JobSnapshot>> script_;
};

// The limits are a 2 s stall, a deadline 60 s away and a 60 s duration. A job that stays Printing
// is not stalled by the 2 s limit, as the 50 s receipt completes; only the 60 s ceiling stops it.
TEST(FollowJob, AJobThatPrintsIsAwaitedAndOneThatStandsStillIsGivenUp)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::chrono::milliseconds, JobSnapshot>> script;
        bool completed;
        std::string errorText;
        std::optional<std::chrono::milliseconds> cancelledAt;
    };
    // The stage stays Waiting but the spooler's message changes. That change at 1.5 s restarts the
    // 2 s stall count, so the cancel lands near 1.5 + 2 = 3.5 s.
    JobSnapshot pageOne = seen(JobStage::Waiting, "Preparing page 1");
    const std::vector<Case> cases = {
        {"a long receipt printing for 50 s on a slow head",
         {{0s, seen(JobStage::Waiting)}, {1s, seen(JobStage::Printing)}, {50s, seen(JobStage::Completed)}},
         true,
         "",
         std::nullopt},
        {"waiting with nothing changing",
         {{0s, seen(JobStage::Waiting)}},
         false,
         "Job made no progress for 2 seconds (waiting in the queue); the job was cancelled",
         2s},
        {"a change of the spooler's words counts as progress",
         {{0s, seen(JobStage::Waiting)}, {1500ms, pageOne}},
         false,
         "Job made no progress for 2 seconds (waiting in the queue); the job was cancelled",
         3500ms},
        {"printing past the ceiling",
         {{0s, seen(JobStage::Printing)}},
         false,
         "Job not finished within 60 seconds (still printing); the job was cancelled",
         60s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock time;
        TimedJob job(time, c.script);
        // Each case gets a new clock, so TimedJob's start and the deadline both count from that
        // clock's own time.
        const FollowResult r = FollowJob(job, FollowLimits{2s, time.now + 60s, 60s}, time.clock());
        EXPECT_EQ(r.completed, c.completed);
        EXPECT_EQ(r.errorText, c.errorText);
        if (c.cancelledAt) {
            ASSERT_TRUE(job.cancelledAt.has_value());
            // The 0.3 s tolerance allows for the pause between the last look and the limit, since
            // pauses reach 250 ms.
            EXPECT_NEAR(std::chrono::duration<double>(*job.cancelledAt).count(),
                        std::chrono::duration<double>(*c.cancelledAt).count(), 0.3);
        } else {
            EXPECT_FALSE(job.cancelledAt.has_value());
        }
    }
}

// The ceiling is the stall deadline plus rows / dpi inches, at 25.4 mm per inch, printed at 40
// mm/s. The result is kept in whole milliseconds.
TEST(PrintCeiling, TheStallDeadlinePlusTheReceiptAtFortyMillimetresASecond)
{
    // 12,360 rows at 203 dpi are 1,546.5 mm: 38.66 s at 40 mm/s.
    EXPECT_EQ(PrintCeiling(30s, 12360, 203), 30s + 38663ms);
    // 203 rows are an inch.
    EXPECT_EQ(PrintCeiling(30s, 203, 203), 30s + 635ms);
    // Only the ratio of rows to dpi counts, so 180 rows at 180 dpi also make one inch, 635 ms.
    EXPECT_EQ(PrintCeiling(30s, 180, 180), 30s + 635ms);
    // No rows add nothing, leaving just the stall deadline.
    EXPECT_EQ(PrintCeiling(5s, 0, 203), 5s);
}

TEST(DurationText, WholeSecondsOrMilliseconds)
{
    // Whole seconds are written as seconds, with the singular for one.
    EXPECT_EQ(DurationText(30s), "30 seconds");
    EXPECT_EQ(DurationText(1s), "1 second");
    // A duration that is not a whole number of seconds falls back to milliseconds.
    EXPECT_EQ(DurationText(1500ms), "1500 ms");
}

// Each problem has fixed plain words. The spooler's message is added after a colon unless it only
// repeats them: "Out of paper" is dropped, while "Paused" under a stopped queue is kept. None
// gives an empty string.
TEST(PrinterState, PlainWordsWithTheSpoolersOwnWhenTheyAddSomething)
{
    struct Case {
        PrinterProblem problem;
        std::string message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {PrinterProblem::None, "", ""},
        {PrinterProblem::Offline, "", "Printer is offline"},
        {PrinterProblem::OutOfPaper, "Out of paper", "Printer is out of paper"},
        {PrinterProblem::OutOfPaper, "Load roll paper", "Printer is out of paper: Load roll paper"},
        {PrinterProblem::PaperJam, "", "Printer has a paper jam"},
        {PrinterProblem::DoorOpen, "", "Printer cover is open"},
        {PrinterProblem::Paused, "", "Printer is paused"},
        {PrinterProblem::Stopped, "Paused", "Printer queue is stopped: Paused"},
        {PrinterProblem::Error, "Head overheated", "Printer reports an error: Head overheated"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeProblem({true, c.problem, c.message}), c.expected);
    }
    // Worse returns the more serious of two problems. Offline outranks Paused, and anything
    // outranks None, whichever side it is passed on.
    EXPECT_EQ(Worse(PrinterProblem::Paused, PrinterProblem::Offline), PrinterProblem::Offline);
    EXPECT_EQ(Worse(PrinterProblem::None, PrinterProblem::Error), PrinterProblem::Error);
    EXPECT_EQ(Worse(PrinterProblem::Stopped, PrinterProblem::None), PrinterProblem::Stopped);
}

} // namespace
} // namespace korvel::printer
