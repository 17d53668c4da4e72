// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/job_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace korvel {
namespace {

// Builds an invoice job from a request whose id is the given record id, then overwrites the status
// that fromRequest gave it, so any status can be set up directly.
PrintJobPtr job(PrintJobStatus status, qint64 recordId = 1)
{
    Json request = Json::object();
    request["type"] = "invoice";
    request["id"] = recordId;
    PrintJobPtr made = PrintJob::fromRequest(request);
    made->status = status;
    return made;
}

class JobStoreTest : public ::testing::Test {
protected:
    // The store's file sits in the fixture's temporary directory, so each test starts from an
    // empty folder and leaves nothing behind.
    QString path() const { return dir.filePath(QStringLiteral("jobs.jsonl")); }

    // Reads the whole store file. If the file is absent or cannot be opened it returns an empty
    // array, so lines can be counted even before anything was written.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Appends raw bytes after whatever the store wrote, to imitate damage. ASSERT_TRUE in a void
    // helper only leaves this helper; the calling test keeps running.
    void appendBytes(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

// Makes 1000 ids in a tight loop, far faster than one per millisecond, so a plain millisecond
// clock would repeat values. Each id must exceed the one before, and the set must end with 1000
// distinct entries.
TEST(JobIds, AreUniqueAndRisingWithinOneMillisecond)
{
    std::set<qint64> seen;
    qint64 last = 0;
    for (int i = 0; i < 1000; ++i) {
        const qint64 id = newJobId().toLongLong();
        EXPECT_GT(id, last);
        last = id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // After reserving through last + 5000, the next id must jump past that mark instead of
    // carrying on from the clock.
    reserveJobIdsThrough(last + 5000);
    EXPECT_GT(newJobId().toLongLong(), last + 5000);
}

// Records kMaxJobs + 5 jobs into a store with no file. The five oldest, made[0] to made[4], are
// dropped, and the list is kept newest first.
TEST_F(JobStoreTest, NewestFirstBoundedAndAnnounced)
{
    JobStore store;
    QSignalSpy changes(&store, &JobStore::jobChanged);
    std::vector<PrintJobPtr> made;
    for (int i = 0; i < JobStore::kMaxJobs + 5; ++i) {
        made.push_back(job(PrintJobStatus::queued, i));
        store.record(made.back());
    }
    ASSERT_EQ(store.jobs().size(), static_cast<size_t>(JobStore::kMaxJobs));
    EXPECT_EQ(store.jobs().front(), made.back());
    EXPECT_EQ(store.find(made[4]->id), nullptr); // the oldest went
    EXPECT_EQ(store.find(made[5]->id), made[5]);
    // newest(3) returns the three latest in newest-first order, so its third entry is made[size -
    // 3].
    EXPECT_EQ(store.newest(3).size(), 3u);
    EXPECT_EQ(store.newest(3)[2], made[made.size() - 3]);

    // A change of a kept job keeps its place.
    made[10]->status = PrintJobStatus::done;
    // Recording a job that is already kept updates it in place, so the last job added stays in
    // front.
    store.record(made[10]);
    EXPECT_EQ(store.jobs().front(), made.back());
    // Every record call emits jobChanged once: kMaxJobs + 5 new jobs plus this one update gives
    // kMaxJobs + 6.
    EXPECT_EQ(changes.size(), JobStore::kMaxJobs + 6);
}

// The first store records two jobs, finishes one and leaves the other printing, then goes away at
// the closing brace. A second store on the same file must restore both jobs.
TEST_F(JobStoreTest, JobsSurviveARestartAndUnfinishedOnesAreInterrupted)
{
    const PrintJobPtr printed = job(PrintJobStatus::queued, 7);
    const PrintJobPtr running = job(PrintJobStatus::queued, 8);
    {
        JobStore store(path());
        store.load();
        store.record(printed);
        store.record(running);
        printed->status = PrintJobStatus::done;
        printed->customerName = QStringLiteral("Asha");
        printed->total = 70.5;
        printed->number = QStringLiteral("INV-7");
        printed->idempotencyKey = QStringLiteral("k-7");
        printed->printerRole = QStringLiteral("kitchen");
        printed->printerName = QStringLiteral("Kitchen_Printer");
        store.record(printed);
        running->status = PrintJobStatus::printing;
        store.record(running);
    }
    JobStore again(path());
    QSignalSpy listed(&again, &JobStore::changed);
    again.load();
    // The whole load emits changed once, not once per job.
    EXPECT_EQ(listed.size(), 1);
    ASSERT_EQ(again.jobs().size(), 2u);
    const PrintJobPtr first = again.jobs().front();
    // The running job was recorded last, so it comes first. It was still printing when the first
    // store went away, so the load turns it into failed with the interrupted message.
    EXPECT_EQ(first->id, running->id);
    EXPECT_EQ(first->status, PrintJobStatus::failed);
    EXPECT_EQ(first->error, JobStore::interruptedMessage());
    const PrintJobPtr second = again.jobs().back();
    // The finished job comes back with every API field equal, including the customer, total,
    // number and key set before its last record.
    EXPECT_EQ(second->toApiMap(), printed->toApiMap());
    // Where it went, for the history and for a reprint to the same printer.
    EXPECT_EQ(second->printerRole, QStringLiteral("kitchen"));
    EXPECT_EQ(second->printerName, QStringLiteral("Kitchen_Printer"));
    EXPECT_EQ(again.findByIdempotencyKey(QStringLiteral("k-7")), second);
    // The file now says what was loaded, one line a job.
    EXPECT_EQ(fileBytes().count('\n'), 2);
    EXPECT_TRUE(fileBytes().contains("Interrupted: the service stopped before the job finished"));
    // A new id comes after the kept ones even if the clock went back.
    EXPECT_GT(newJobId().toLongLong(), running->id.toLongLong());
}

// Writes two good jobs, then appends each kind of damage in turn and reloads. Every load must
// still give exactly those two jobs.
TEST_F(JobStoreTest, UnreadableLinesAreLeftOutAndTheRestKept)
{
    {
        JobStore store(path());
        store.record(job(PrintJobStatus::done, 1));
        store.record(job(PrintJobStatus::done, 2));
    }
    // What a kill during a write, a full disk or a hand edit leave behind.
    const struct {
        const char* name;
        QByteArray bytes;
    } damage[] = {
        {"torn last line", R"({"id":"99","type":"invoice","recordId":3,"stat)"},
        {"not json", "\x01\x02garbage\n"},
        {"json without a job", "[1,2,3]\n{\"id\":\"5\"}\n"},
        {"nested too deep", QByteArray(100000, '[') + QByteArray(100000, ']') + "\n"},
    };
    // Each pass appends onto the file that the previous pass's load rewrote, so each kind of
    // damage is met alone.
    for (const auto& d : damage) {
        SCOPED_TRACE(d.name);
        appendBytes(d.bytes);
        JobStore store(path());
        store.load();
        EXPECT_EQ(store.jobs().size(), 2u);
        // The rewrite after the load leaves the damage out, so the next append starts clean.
        EXPECT_FALSE(fileBytes().contains("garbage"));
        // The torn line ends in "stat" with no newline; this check catches it being kept and
        // closed off with a newline.
        EXPECT_FALSE(fileBytes().contains("stat\n"));
    }
}

// Records the same job 5001 times. The file must not grow by a line for each call: it stays within
// 4 × kMaxJobs + 1 lines, and a reload still finds only one job.
TEST_F(JobStoreTest, TheFileStaysBoundedUnderManyChanges)
{
    JobStore store(path());
    store.load();
    const PrintJobPtr busy = job(PrintJobStatus::queued);
    store.record(busy);
    for (int i = 0; i < 5000; ++i) {
        store.record(busy);
    }
    EXPECT_LE(fileBytes().count('\n'), 4 * JobStore::kMaxJobs + 1);
    JobStore again(path());
    again.load();
    EXPECT_EQ(again.jobs().size(), 1u);
}

// The key lookup is judged by the job's requestedAt against the current time. At 25 hours back,
// past a day, it gives null. At 23 hours back the same job is found again without another record
// call.
TEST_F(JobStoreTest, AKeyIsForgottenAfterADay)
{
    JobStore store;
    const PrintJobPtr old = job(PrintJobStatus::done);
    old->idempotencyKey = QStringLiteral("k");
    old->requestedAt = QDateTime::currentDateTime().addSecs(-25 * 3600);
    store.record(old);
    EXPECT_EQ(store.findByIdempotencyKey(QStringLiteral("k")), nullptr);
    old->requestedAt = QDateTime::currentDateTime().addSecs(-23 * 3600);
    EXPECT_EQ(store.findByIdempotencyKey(QStringLiteral("k")), old);
}

// No folder can be made under /proc, so the store cannot write. Load and record must not throw,
// and the job is still listed from memory.
TEST_F(JobStoreTest, AFolderThatCannotBeWrittenKeepsJobsInMemory)
{
    JobStore store(QStringLiteral("/proc/korvel-cannot-write/jobs.jsonl"));
    store.load();
    store.record(job(PrintJobStatus::queued));
    EXPECT_EQ(store.jobs().size(), 1u);
}

} // namespace
} // namespace korvel
