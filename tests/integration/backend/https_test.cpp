// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/billing_api_service.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/integration/backend/thrown_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace korvel {
namespace {

using test::run;
using test::thrownText;

// The default SSL configuration is process-wide. The fixture saves it in SetUp and restores it in
// TearDown, so that a trusted fixture certificate does not carry over into later tests.
class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::loadStandardFixture(backend);
        ASSERT_TRUE(backend.listenTls());
        saved = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(saved); }

    // Copies the saved configuration and adds the fixture certificate as a CA; connections opened
    // after this call see it through the default configuration.
    void trustTheFixtureCertificate()
    {
        QSslConfiguration configuration = saved;
        configuration.addCaCertificate(test::FakeBillingBackend::tlsCertificate());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    test::FakeBillingBackend backend;
    test::LogCapture log;
    QSslConfiguration saved;
};

TEST_F(HttpsTest, ARecordIsFetchedOverTls)
{
    trustTheFixtureCertificate();
    BillingApiService api(backend.baseUrl(), QStringLiteral("tls-token"));
    const InvoiceData invoice = run(api.fetchInvoice(1001));
    EXPECT_EQ(invoice.number, u"INV-1001");
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().front().header("Authorization"), "Bearer tls-token");
    // value(0) yields an empty string when no line exists, so the check fails rather than indexing
    // out of range.
    EXPECT_TRUE(log.lines().value(0).startsWith(QStringLiteral("[BillingAPI] GET https://127.0.0.1:")));
}

TEST_F(HttpsTest, AnUntrustedCertificateIsATransportFailure)
{
    BillingApiService api(backend.baseUrl(), QStringLiteral("tls-token"));
    const QString text = thrownText([&] { run(api.fetchInvoice(1001)); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: "))) << text.toStdString();
    // The handshake fails before any HTTP request is recorded.
    EXPECT_TRUE(backend.requests().isEmpty()); // nothing, the token least of all, was sent
    // Only the request line is logged.
    EXPECT_EQ(log.lines().size(), 1);
}

} // namespace
} // namespace korvel
