// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/archive_download.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace korvel {
namespace {

using test::FakeBillingBackend;
using test::FakeReply;

// Deterministic test payload whose bytes do not simply repeat every 256. For example, i=1 gives 7,
// while i=251 gives (1757 + 1) & 0xFF = 222. Lost, duplicated or reordered chunks therefore change
// the content and fail the comparison.
QByteArray body(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return data;
}

class ArchiveDownloadTest : public ::testing::Test {
protected:
    // The fake backend must be listening before `url()` can build addresses from its base URL.
    void SetUp() override { ASSERT_TRUE(backend_.listen()); }

    QUrl url(const char* path) const { return QUrl(backend_.baseUrl() + QString::fromLatin1(path)); }
    // The same target name is used by every download in a test. Each loop therefore removes the
    // file before the next round.
    QString target() const { return dir_.filePath(QStringLiteral("korvel_print_update.zip")); }

    // Runs the download to its end, recording every progress value it reported.
    void run(ArchiveDownload& download, QList<std::optional<double>>& progress)
    {
        // The lambda captures by reference and reads `progress()` at each signal. The list thus
        // holds the value after every reported step.
        QObject::connect(&download, &ArchiveDownload::progressChanged, [&] { progress.append(download.progress()); });
        QSignalSpy finished(&download, &ArchiveDownload::finished);
        download.start();
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_EQ(finished.size(), 1);
    }

    QTemporaryDir dir_;
    FakeBillingBackend backend_;
    QNetworkAccessManager network_;
};

TEST_F(ArchiveDownloadTest, ManyChunksWithAndWithoutLength)
{
    // 300 * 1024 + 17 = 307217 bytes. With 8192-byte chunks that is 37 full chunks plus a last
    // chunk of 4113 bytes, so a partial final chunk is exercised.
    const QByteArray data = body(300 * 1024 + 17);
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with Content-Length" : "without Content-Length");
        FakeReply reply = FakeReply::json(200, data);
        reply.contentType = "application/zip";
        reply.chunkSize = 8 * 1024;
        reply.chunkInterval = std::chrono::milliseconds(1);
        // Without a Content-Length the download has no total to divide by.
        reply.omitContentLength = !withLength;
        backend_.setReply("GET", "/k.zip", reply);

        ArchiveDownload download(&network_, url("/k.zip"), target(), std::chrono::seconds(900));
        QList<std::optional<double>> progress;
        run(download, progress);
        ASSERT_EQ(download.outcome(), ArchiveDownload::Outcome::completed) << download.errorText().toStdString();
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), data);
        EXPECT_EQ(download.received(), data.size());
        EXPECT_EQ(download.sha256(),
                  QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
        if (withLength) {
            // One value per chunk handled, rising to exactly 1.
            ASSERT_GT(progress.size(), 5);
            for (qsizetype i = 1; i < progress.size(); ++i) {
                ASSERT_TRUE(progress[i].has_value());
                EXPECT_GE(*progress[i], *progress[i - 1]);
            }
            EXPECT_DOUBLE_EQ(*progress.back(), 1.0);
        } else {
            // With no length, no progress signal is sent and `progress()` stays empty rather than
            // guessing.
            EXPECT_TRUE(progress.isEmpty());
            EXPECT_FALSE(download.progress().has_value());
        }
        // Clears the target, because a file already there makes the next download fail, as the
        // following test shows.
        ASSERT_TRUE(QFile::remove(target()));
    }
}

// Whatever is at the target already, a file or a link to someone's file, is never written
// through nor removed: the download fails.
TEST_F(ArchiveDownloadTest, NeverWritesThroughWhatIsAlreadyThere)
{
    const QString victim = dir_.filePath(QStringLiteral("victim.txt"));
    // Each case plants something at the target path before the download starts. `plant` returns
    // false if planting failed, and the test stops then.
    const struct {
        const char* name;
        std::function<bool()> plant;
    } cases[] = {
        {"file",
         [&] {
             QFile planted(target());
             return planted.open(QIODevice::WriteOnly) && planted.write("planted") == 7;
         }},
        {"link to a file", [&] { return QFile::link(victim, target()); }},
        {"dangling link", [&] { return QFile::link(dir_.filePath(QStringLiteral("nothing-yet")), target()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(victim);
        // The victim is rewritten with "mine" each round, so a write-through in any case shows up
        // as changed content.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("mine") == 4);
        file.close();
        ASSERT_TRUE(c.plant());
        const QString plantedAs = QFileInfo(target()).symLinkTarget();
        backend_.setReply("GET", "/k.zip", FakeReply::json(200, "evil"));
        ArchiveDownload download(&network_, url("/k.zip"), target(), std::chrono::seconds(900));
        QList<std::optional<double>> progress;
        run(download, progress);
        EXPECT_EQ(download.outcome(), ArchiveDownload::Outcome::failed);
        EXPECT_TRUE(download.errorText().startsWith(QStringLiteral("Exception: Cannot write ") + target()))
            << download.errorText().toStdString();
        EXPECT_EQ(QFileInfo(target()).symLinkTarget(), plantedAs);
        // For the dangling link, writing through it would create this file, so it must still be
        // absent.
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("nothing-yet"))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "mine");
        file.close();
        // Removes the plant itself, which for a link is the link and not its target, before the
        // next case.
        QFile::remove(target());
    }
}

TEST_F(ArchiveDownloadTest, CancelMidwayLeavesNoFile)
{
    // 400 KiB in 1024-byte chunks every 10 ms takes about four seconds. That leaves ample time to
    // cancel long before the end.
    FakeReply reply = FakeReply::json(200, body(400 * 1024));
    reply.chunkSize = 1024;
    reply.chunkInterval = std::chrono::milliseconds(10);
    backend_.setReply("GET", "/k.zip", reply);
    ArchiveDownload download(&network_, url("/k.zip"), target(), std::chrono::seconds(900));
    QSignalSpy finished(&download, &ArchiveDownload::finished);
    // Cancels from inside the progress slot once 8 KiB or more has arrived. This checks that
    // `cancel` works while the download is delivering a signal.
    QObject::connect(&download, &ArchiveDownload::progressChanged, [&] {
        if (download.received() >= 8 * 1024) {
            download.cancel();
        }
    });
    download.start();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(download.outcome(), ArchiveDownload::Outcome::cancelled);
    // Fewer bytes than the full body shows the transfer really stopped early.
    EXPECT_LT(download.received(), 400 * 1024);
    EXPECT_FALSE(QFile::exists(target()));
    // A cancellation is not a failure, so it carries no error text.
    EXPECT_TRUE(download.errorText().isEmpty());
}

TEST_F(ArchiveDownloadTest, FailuresRemoveTheFileAndSayWhy)
{
    struct Case {
        const char* name;
        FakeReply reply;
        std::chrono::milliseconds wait;
        QString error;
    };
    FakeReply slow = FakeReply::json(200, "late");
    // Answers after 3000 ms while the case waits only 200 ms. The expected text shows that timeout
    // given in seconds, as "0.2 s".
    slow.delay = std::chrono::milliseconds(3000);
    const QString where = url("/k.zip").toString();
    const Case cases[] = {
        {"404", FakeReply::json(404, R"({"message":"Not found"})"), std::chrono::seconds(900),
         QStringLiteral("Exception: Server returned HTTP 404")},
        {"500 without body", FakeReply::json(500, ""), std::chrono::seconds(900),
         QStringLiteral("Exception: Server returned HTTP 500")},
        {"reply too late", slow, std::chrono::milliseconds(200),
         QStringLiteral("Exception: Timed out after 0.2 s waiting for ") + where},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend_.setReply("GET", "/k.zip", c.reply);
        ArchiveDownload download(&network_, url("/k.zip"), target(), c.wait);
        QList<std::optional<double>> progress;
        run(download, progress);
        EXPECT_EQ(download.outcome(), ArchiveDownload::Outcome::failed);
        EXPECT_EQ(download.errorText(), c.error);
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(ArchiveDownloadTest, AnArchiveLargerThanItsCeilingStopsAndLeavesNoFile)
{
    // A 3 MiB archive against a 1 MiB ceiling. Without a length, the limit can only be found by
    // counting bytes as they arrive.
    const QByteArray data = body(3 * 1024 * 1024);
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "announced" : "sent without a length");
        FakeReply reply = FakeReply::json(200, data);
        reply.contentType = "application/zip";
        reply.chunkSize = 64 * 1024;
        reply.omitContentLength = !withLength;
        backend_.setReply("GET", "/k.zip", reply);
        ArchiveDownload download(&network_, url("/k.zip"), target(), std::chrono::seconds(900));
        download.setMaxBytes(1024 * 1024);
        QList<std::optional<double>> progress;
        run(download, progress);
        EXPECT_EQ(download.outcome(), ArchiveDownload::Outcome::failed);
        // The ceiling of 1024 * 1024 bytes is reported as "1 MB".
        EXPECT_EQ(download.errorText(), QStringLiteral("Exception: The update is larger than 1 MB"));
        // At most one 64 KiB chunk past the ceiling may be received, which is 1114112 bytes.
        EXPECT_LE(download.received(), 1024 * 1024 + 64 * 1024);
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(ArchiveDownloadTest, RedirectsMustStayTrusted)
{
    // A redirect to a different host must be refused, not followed.
    backend_.setReply("GET", "/k.zip", FakeReply::redirect(302, "http://downloads.example.com/k.zip"));
    ArchiveDownload download(&network_, url("/k.zip"), target(), std::chrono::seconds(900));
    QList<std::optional<double>> progress;
    run(download, progress);
    EXPECT_EQ(download.outcome(), ArchiveDownload::Outcome::failed);
    EXPECT_EQ(download.errorText(),
              QStringLiteral("Exception: Refusing to follow a redirect to http://downloads.example.com/k.zip"));

    // A relative redirect stays on the same backend and is followed to a completed download.
    backend_.setReply("GET", "/k.zip", FakeReply::redirect(302, "/real.zip"));
    backend_.setReply("GET", "/real.zip", FakeReply::json(200, "archive"));
    ArchiveDownload followed(&network_, url("/k.zip"), target(), std::chrono::seconds(900));
    run(followed, progress);
    EXPECT_EQ(followed.outcome(), ArchiveDownload::Outcome::completed);
}

} // namespace
} // namespace korvel
