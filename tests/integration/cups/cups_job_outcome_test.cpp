// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/posix/cups_job.h"
#include "printer/printer_channel.h"
#include "printer/printer_list.h"
#include "shared_cups.h"
#include "tests/unit/printer/test_images.h"

#include <cups/cups.h>

#include <chrono>
#include <thread>

namespace korvel::printer {
namespace {

namespace fs = std::filesystem;
using korvel::test::CupsTest;
using namespace std::chrono_literals;

std::string print(const std::string& queue, int deadlineMs = 0)
{
    // A 16×16 pattern keeps each job short, so the spooler finishes or fails it quickly.
    const auto pixels = test::patternImage(16, 16);
    ChannelMap args{{"printerName", queue},
                    {"pixels", pixels},
                    {"widthPx", std::int32_t{16}},
                    {"heightPx", std::int32_t{16}},
                    {"dpi", std::int32_t{203}}};
    // A deadline of 0 or less leaves "deadlineMs" out of the call altogether rather than sending
    // 0.
    if (deadlineMs > 0) {
        args.emplace("deadlineMs", std::int32_t{deadlineMs});
    }
    // Sent straight to HandlePrinterCall with no channel thread, so this returns only once the
    // call has replied.
    const ChannelReply reply = HandlePrinterCall("rasterPrint", ChannelValue(std::move(args)));
    if (reply.isSuccess()) {
        const bool* b = reply.value.as<bool>();
        return b && *b ? "true" : "success but not true";
    }
    // Errors come back as "code: message" so one string equality checks both; a reply that is
    // neither success nor error reads "not implemented".
    return reply.isError() ? reply.code + ": " + reply.message : "not implemented";
}

// The newest job of the queue as the spooler sees it right now: its state, or 0.
int newestJobState(const std::string& queue)
{
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL includes completed, cancelled and aborted jobs, and a myjobs of 0 means
    // every user's jobs, so finished jobs are found too.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int newestId = 0;
    int state = 0;
    // The newest job is taken to be the one with the highest id. With no jobs the loop never runs
    // and 0 is returned.
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id > newestId) {
            newestId = jobs[i].id;
            state = jobs[i].state;
        }
    }
    // Frees the job array from cupsGetJobs2; nothing is read from jobs after this.
    cupsFreeJobs(count, jobs);
    return state;
}

class JobOutcomeTest : public CupsTest {
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        // When the base fixture skipped or failed, cups may be null, so no queues are added.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The spooler is shared by every test in the process, so the queues are added only for the
        // first test of this fixture and are kept for the later ones.
        static bool made = false;
        if (!made) {
            cups->addUnwritableQueue("unwritable");
            cups->addConditionQueue("no-paper", "media-empty");
            cups->addConditionQueue("unplugged", "offline");
            cups->addConditionQueue("faulty", "stop");
            cups->addConditionQueue("failing", "fail");
            // With abort-job, a failing backend aborts the job instead of stopping the queue; the
            // "failing" case expects IPP_JSTATE_ABORTED.
            cups->lpadmin({"-p", "failing", "-o", "printer-error-policy=abort-job"});
            cups->addCaptureQueue("held");
            // Every job on "held" starts held indefinitely, so the deadline test's job never moves
            // until this default changes.
            cups->lpadmin({"-p", "held", "-o", "job-hold-until-default=indefinite"});
            made = true;
        }
    }
};

TEST_F(JobOutcomeTest, AHealthyQueueRepliesOnlyOnceTheJobIsCompleted)
{
    // ASSERT stops the test here, so the state and file checks never run against a failed print.
    ASSERT_EQ(print("capture"), "true");
    // No waiting here: the reply itself came after the spooler finished.
    EXPECT_EQ(newestJobState("capture"), IPP_JSTATE_COMPLETED);
    // The capture queue writes what it receives to this file; it must not be empty.
    EXPECT_FALSE(korvel::test::ReadFileBytes(cups->dir() / "out" / "capture.bin").empty());
}

TEST_F(JobOutcomeTest, FailedJobsReplyWithTheSpoolersReasonAndLeaveNothingToPrintLater)
{
    struct Case {
        std::string queue;
        std::string reply;    // the whole reply, or its start when `contains` is set
        std::string contains; // the spooler's own words somewhere after it
        int endState;
    };
    const std::vector<Case> cases = {
        // The scheduler cannot open the device file: it stops the job, which would print
        // once someone fixed the device and restarted it.
        {"unwritable", "PRINT_FAILED: EscPos: Job stopped in the spooler; the job was cancelled", "",
         IPP_JSTATE_CANCELED},
        {"failing", "PRINT_FAILED: EscPos: Job aborted by the spooler: ", "Broken pipe", IPP_JSTATE_ABORTED},
        {"no-paper", "PRINT_FAILED: EscPos: Printer is out of paper; the job was cancelled", "", IPP_JSTATE_CANCELED},
        {"unplugged", "PRINT_FAILED: EscPos: Printer is offline: Printer not responding; the job was cancelled", "",
         IPP_JSTATE_CANCELED},
        {"faulty", "PRINT_FAILED: EscPos: Printer queue is stopped: ", "; the job was cancelled", IPP_JSTATE_CANCELED},
    };
    // Each case prints once and then checks both the reply text and the state the job ends in, so
    // a failure that left a printable job behind is caught.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        const std::string reply = print(c.queue);
        if (c.contains.empty()) {
            EXPECT_EQ(reply, c.reply);
        } else {
            // rfind(prefix, 0) == 0 tests that the reply starts with c.reply; the spooler's own
            // wording is matched only by find.
            EXPECT_EQ(reply.rfind(c.reply, 0), 0u) << reply;
            EXPECT_NE(reply.find(c.contains), std::string::npos) << reply;
        }
        // The end state has to be the terminal one given, so a job left pending, held or stopped
        // would fail here.
        EXPECT_EQ(cups->waitForJobs(c.queue, 10), c.endState);
    }
}

TEST_F(JobOutcomeTest, AJobStillHeldAtTheDeadlineIsCancelledAndNeverPrints)
{
    // Held, it never moves: given up when the caller's 1.5 s and what its rows take at 40 mm/s
    // are over.
    EXPECT_EQ(print("held", 1500),
              "PRINT_FAILED: EscPos: Job not finished within 1550 ms (held in the queue); the job was cancelled");
    // Read at once, with no wait: the job is already cancelled when the reply arrives. The 1550 ms
    // is 1.5 s plus 16 rows at 203 dpi, about 2 mm, which takes about 50 ms at 40 mm/s.
    EXPECT_EQ(newestJobState("held"), IPP_JSTATE_CANCELED);
    // Releasing the queue's hold later brings nothing out for the failed receipt.
    cups->lpadmin({"-p", "held", "-o", "job-hold-until-default=no-hold"});
    // Gives the scheduler time to act on the released hold before the job and the output file are
    // checked.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(cups->waitForJobs("held", 10), IPP_JSTATE_CANCELED);
    // No capture file means nothing was ever sent to the device.
    EXPECT_FALSE(fs::exists(cups->dir() / "out" / "held.bin"));
    // Puts the indefinite hold back, because SetUp does not recreate the queues for later tests in
    // the same process.
    cups->lpadmin({"-p", "held", "-o", "job-hold-until-default=indefinite"});
}

TEST_F(JobOutcomeTest, ThePrinterStateShowsAStoppedQueueBeforeAnythingPrints)
{
    // A healthy queue reads as known with no problem; a queue that does not exist reads as not
    // known.
    EXPECT_EQ(QueryPrinterState("capture").problem, PrinterProblem::None);
    EXPECT_TRUE(QueryPrinterState("capture").known);
    EXPECT_EQ(QueryPrinterState("disabled").problem, PrinterProblem::Stopped);
    EXPECT_FALSE(QueryPrinterState("no-such-queue").known);
}

TEST(CupsPrinterState, ReasonsAndStateReadAsWhatStopsThePrinter)
{
    struct Case {
        int state;
        std::vector<std::string> reasons;
        PrinterProblem expected;
    };
    // A stopped state with "paused" reads as Stopped and a processing one as Paused. Warnings and
    // reports such as toner-low do not count. Of several reasons, Offline wins over paused and
    // media-empty.
    const std::vector<Case> cases = {
        {IPP_PSTATE_IDLE, {"none"}, PrinterProblem::None},
        {IPP_PSTATE_PROCESSING, {"media-empty-error"}, PrinterProblem::OutOfPaper},
        {IPP_PSTATE_PROCESSING, {"media-needed"}, PrinterProblem::OutOfPaper},
        {IPP_PSTATE_PROCESSING, {"media-empty-warning"}, PrinterProblem::None},
        {IPP_PSTATE_PROCESSING, {"offline-report"}, PrinterProblem::Offline},
        {IPP_PSTATE_PROCESSING, {"cups-waiting-for-job-completed"}, PrinterProblem::None},
        {IPP_PSTATE_PROCESSING, {"toner-low-report"}, PrinterProblem::None},
        {IPP_PSTATE_PROCESSING, {"media-jam-error"}, PrinterProblem::PaperJam},
        {IPP_PSTATE_IDLE, {"cover-open-error"}, PrinterProblem::DoorOpen},
        {IPP_PSTATE_IDLE, {"marker-supply-empty-error"}, PrinterProblem::Error},
        {IPP_PSTATE_STOPPED, {"paused"}, PrinterProblem::Stopped},
        {IPP_PSTATE_PROCESSING, {"paused"}, PrinterProblem::Paused},
        {IPP_PSTATE_PROCESSING, {"paused", "media-empty-error", "offline-report"}, PrinterProblem::Offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasons.front());
        // Only the problem is compared; the empty third argument is passed unchanged for every
        // case.
        EXPECT_EQ(CupsPrinterStateFrom(c.state, c.reasons, "").problem, c.expected);
    }
}

} // namespace
} // namespace korvel::printer
