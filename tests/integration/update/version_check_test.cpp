// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/settings_service.h"
#include "app/update/update_service.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvel {
namespace {

using test::FakeBillingBackend;
using test::FakeReply;

// The version check uses GET on this path, and each check() installs its reply here.
constexpr const char* kRoute = "/api/print-service/version";

class VersionCheckTest : public ::testing::Test {
protected:
    // Settings get an INI file in a temporary folder and a token. The base URL ends in "/", yet
    // the recorded path must equal kRoute, so a doubled slash would fail the request test.
    void SetUp() override
    {
        ASSERT_TRUE(backend_.listen());
        settings_ = std::make_unique<SettingsService>(
            [path = dir_.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
            std::make_unique<MemoryTokenVault>());
        test::run(settings_->load());
        test::run(settings_->setApiSettings(backend_.baseUrl() + QStringLiteral("/"), QStringLiteral("secret-token")));
    }

    // The service runs as version 1.0.0 with code 5, so reply codes are compared against 5.
    // checkDeadline bounds how long the check may take.
    UpdateEnvironment environment(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const
    {
        UpdateEnvironment env = UpdateEnvironment::system();
        env.running = {QStringLiteral("1.0.0"), 5};
        env.checkDeadline = deadline;
        return env;
    }

    // Each call replaces the route's reply, builds a new service and runs the check to completion,
    // so requests() keeps growing across calls within one test.
    std::optional<UpdateInfo> check(FakeReply reply, std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        backend_.setReply("GET", kRoute, std::move(reply));
        UpdateService service(*settings_, environment(deadline));
        return test::run(service.checkForUpdate());
    }

    QTemporaryDir dir_;
    FakeBillingBackend backend_;
    std::unique_ptr<SettingsService> settings_;
};

TEST_F(VersionCheckTest, SendsTheRunningVersionAndNoToken)
{
    // A token is set in SetUp, but the version request must carry only the running version string
    // in its header and no Authorization header.
    check(FakeReply::json(200, R"({"data":{"version_code":5}})"));
    ASSERT_EQ(backend_.requests().size(), 1);
    const test::RecordedRequest& request = backend_.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, kRoute);
    EXPECT_EQ(request.header("X-App-Version"), "1.0.0");
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(VersionCheckTest, RepliesGiveTheirUpdateInfo)
{
    // found says whether the check returns a value at all. The other fields are the expected
    // UpdateInfo, and their defaults describe "no update".
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        bool found;
        bool hasUpdate = false;
        bool mandatory = false;
        std::optional<QString> url = std::nullopt;
        QString version = {};
        QString notes = {};
        QString sha256 = {};
    };
    const QString url = QStringLiteral("https://updates.example.com/k.zip");
    // Sixty-four lowercase hex characters, the shape of a SHA-256 digest, kept as a string and as
    // bytes for splicing into reply bodies.
    const QString hash = QStringLiteral("ab").repeated(32);
    const QByteArray hashBytes = hash.toLatin1();
    // Code 5 equals the running code, so there is no update, while 6 is newer. 6.9 offers and 5.9
    // does not, so fractions are truncated before comparing. A newer build without a Linux URL,
    // checksum or HTTPS (other than loopback) is not offered, yet its URL is still reported. An
    // uppercase checksum comes back lowercase. A field of the wrong type, a non-object reply, or
    // any status other than 200, even 201, gives no value at all.
    const Case cases[] = {
        {"equal code",
         200,
         R"({"data":{"version_code":5,"version":"1.0.0"}})",
         true,
         false,
         false,
         {},
         QStringLiteral("1.0.0")},
        {"greater code", 200,
         R"({"data":{"version_code":6,"version":"1.2.0","linux":{"download_url":"https://updates.example.com/k.zip","sha256":")" +
             hashBytes + R"("},"release_notes":"Faster","is_mandatory":true}})",
         true, true, true, url, QStringLiteral("1.2.0"), QStringLiteral("Faster"), hash},
        {"smaller code", 200, R"({"data":{"version_code":4}})", true, false},
        {"fraction truncated up",
         200,
         R"({"data":{"version_code":6.9,"linux":{"download_url":"https://updates.example.com/k.zip","sha256":")" +
             hashBytes + R"("}}})",
         true,
         true,
         false,
         url,
         {},
         {},
         hash},
        {"fraction truncated down", 200, R"({"data":{"version_code":5.9}})", true, false},
        {"no code", 200, R"({"data":{"version":"9.9.9"}})", true, false, false, {}, QStringLiteral("9.9.9")},
        // A newer build that could not be downloaded, or not checked, is not offered.
        {"no linux", 200, R"({"data":{"version_code":6}})", true, false, false, std::nullopt},
        {"linux without url", 200, R"({"data":{"version_code":6,"linux":{}}})", true, false, false, std::nullopt},
        // The Windows archive is never installed over a Linux build.
        {"windows only", 200,
         R"({"data":{"version_code":6,"windows":{"download_url":"https://updates.example.com/k.zip","sha256":")" +
             hashBytes + R"("}}})",
         true, false, false, std::nullopt},
        {"no checksum", 200,
         R"({"data":{"version_code":6,"linux":{"download_url":"https://updates.example.com/k.zip"}}})", true, false,
         false, url},
        {"plain http url", 200,
         R"({"data":{"version_code":6,"linux":{"download_url":"http://updates.example.com/k.zip"}}})", true, false,
         false, QStringLiteral("http://updates.example.com/k.zip")},
        {"loopback http url",
         200,
         R"({"data":{"version_code":6,"linux":{"download_url":"http://127.0.0.1:9/k.zip","sha256":")" + hashBytes +
             R"("}}})",
         true,
         true,
         false,
         QStringLiteral("http://127.0.0.1:9/k.zip"),
         {},
         {},
         hash},
        {"nulls count as absent", 200,
         R"({"data":{"version_code":null,"version":null,"linux":null,"release_notes":null,"is_mandatory":null}})", true,
         false},
        {"checksum",
         200,
         R"({"data":{"version_code":6,"linux":{"download_url":"https://updates.example.com/k.zip","sha256":"ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB"}}})",
         true,
         true,
         false,
         url,
         {},
         {},
         hash},
        {"no data", 200, R"({"message":"ok"})", false},
        {"data null", 200, R"({"data":null})", false},
        {"code as text", 200, R"({"data":{"version_code":"6"}})", false},
        {"code as bool", 200, R"({"data":{"version_code":true}})", false},
        {"mandatory as number", 200, R"({"data":{"version_code":6,"is_mandatory":1}})", false},
        {"version as number", 200, R"({"data":{"version_code":6,"version":1.2}})", false},
        {"linux as text", 200, R"({"data":{"version_code":6,"linux":"https://x"}})", false},
        {"url as number", 200, R"({"data":{"version_code":6,"linux":{"download_url":7}}})", false},
        {"notes as list", 200, R"({"data":{"version_code":6,"release_notes":["a"]}})", false},
        {"checksum malformed", 200, R"({"data":{"version_code":6,"linux":{"sha256":"abc"}}})", false},
        {"data as list", 200, R"({"data":[1]})", false},
        {"reply a list", 200, R"([{"data":{"version_code":6}}])", false},
        {"not JSON", 200, "<html>maintenance</html>", false},
        {"status 201", 201, R"({"data":{"version_code":6}})", false},
        {"status 404", 404, R"({"data":{"version_code":6}})", false},
        {"status 500", 500, R"({"data":{"version_code":6}})", false},
    };
    // SCOPED_TRACE names the failing case. The ASSERT stops the loop at the first case whose
    // presence is wrong, and absent results skip the field checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UpdateInfo> info = check(FakeReply::json(c.status, c.body));
        ASSERT_EQ(info.has_value(), c.found);
        if (!info) {
            continue;
        }
        EXPECT_EQ(info->hasUpdate, c.hasUpdate);
        EXPECT_EQ(info->isMandatory, c.mandatory);
        EXPECT_EQ(info->downloadUrl, c.url);
        EXPECT_EQ(info->version, c.version);
        EXPECT_EQ(info->releaseNotes, c.notes);
        EXPECT_EQ(info->sha256, c.sha256);
    }
}

TEST_F(VersionCheckTest, TimeOutGivesNone)
{
    FakeReply slow = FakeReply::json(200, R"({"data":{"version_code":6}})");
    // A 3000 ms reply against a 200 ms deadline must give no result rather than wait for the
    // reply.
    slow.delay = std::chrono::milliseconds(3000);
    EXPECT_FALSE(check(slow, std::chrono::milliseconds(200)).has_value());
}

TEST_F(VersionCheckTest, UnreachableBackendGivesNone)
{
    QString url;
    {
        // The backend is destroyed at the end of this block, so url names a port that no longer
        // has its listener.
        FakeBillingBackend closed;
        ASSERT_TRUE(closed.listen());
        url = closed.baseUrl();
    }
    // An empty token is set, and the check must still fail only because the backend cannot be
    // reached.
    test::run(settings_->setApiSettings(url, QString()));
    UpdateService service(*settings_, environment());
    EXPECT_FALSE(test::run(service.checkForUpdate()).has_value());
}

} // namespace
} // namespace korvel
