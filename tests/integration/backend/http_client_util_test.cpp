// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/models/parse_errors.h"
#include "app/services/auth_api_service.h"
#include "app/services/billing_api_service.h"
#include "app/services/http_client_util.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(Deadlines, DefaultToFifteenSecondsForFetchAndLoginAndTenForLogout)
{
    using namespace std::chrono_literals;
    // Pins the default deadlines, so a change to any of them must be made here as well.
    EXPECT_EQ(BillingApiService::defaultDeadline, 15s);
    EXPECT_EQ(AuthApiService::defaultLoginDeadline, 15s);
    EXPECT_EQ(AuthApiService::defaultLogoutDeadline, 10s);
}

// The prefix is "Bearer " including the blank. It is matched in exact case, so "BearerX" and
// "bearer abc123" both get a prefix, and an empty token gives "Bearer ".
TEST(BearerAuthorization, AddsThePrefixOnlyWhenTheTokenLacksItExactly)
{
    const struct {
        const char* token;
        const char* expected;
    } cases[] = {
        {"abc123", "Bearer abc123"},
        {"Bearer abc123", "Bearer abc123"},
        {"bearer abc123", "Bearer bearer abc123"}, // exact case only
        {"BearerX", "Bearer BearerX"},             // the blank belongs to the prefix
        {"", "Bearer "},
        {"Bearer ", "Bearer "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bearerAuthorization(QString::fromUtf8(c.token)), QByteArray(c.expected)) << c.token;
    }
}

// A CR or LF anywhere in the token would end the header line early, so it throws an AppException,
// and a lone trailing LF is enough to trigger it.
TEST(BearerAuthorization, RefusesATokenThatWouldSplitTheHeader)
{
    EXPECT_THROW(bearerAuthorization(QStringLiteral("abc\r\nX-Evil: 1")), AppException);
    EXPECT_THROW(bearerAuthorization(QStringLiteral("abc\n")), AppException);
}

// The media type matches case-insensitively. JSON without a charset means UTF-8. A named charset
// wins, whether quoted or not. Unknown charset names, and types other than application/json
// without a charset, fall back to ISO-8859-1; text/json counts as such a type.
TEST(BodyCharset, FollowsTheContentType)
{
    const struct {
        const char* contentType;
        BodyCharset expected;
    } cases[] = {
        {"application/json", BodyCharset::utf8},
        {"Application/JSON", BodyCharset::utf8},
        {"application/json; foo=bar", BodyCharset::utf8},
        {"application/json; charset=utf-8", BodyCharset::utf8},
        {"application/json;charset=\"UTF-8\"", BodyCharset::utf8},
        {"text/html; charset=UTF-8", BodyCharset::utf8},
        {"application/json; charset=ISO-8859-1", BodyCharset::latin1},
        {"application/json; charset=latin1", BodyCharset::latin1},
        {"text/plain; charset=us-ascii", BodyCharset::ascii},
        {"text/plain; charset=ASCII", BodyCharset::ascii},
        {"application/json; charset=windows-1252", BodyCharset::latin1}, // unknown: ISO-8859-1
        {"text/html", BodyCharset::latin1},
        {"text/json", BodyCharset::latin1},
        {"", BodyCharset::latin1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bodyCharset(QByteArray(c.contentType)), c.expected) << c.contentType;
    }
}

// The reading is strict: the single byte of é in Latin-1 and a lone 0xC3 lead byte are invalid
// UTF-8, and any byte above 0x7F is invalid ASCII. Each of these throws a FormatError rather than
// yielding a replacement character.
TEST(DecodeBody, IsStrictInTheChosenCharset)
{
    const QByteArray utf8 = QStringLiteral("Caf\u00e9").toUtf8();
    const QByteArray latin1 = QStringLiteral("Caf\u00e9").toLatin1();
    EXPECT_EQ(decodeBody(utf8, "application/json"), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(decodeBody(latin1, "text/html"), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(decodeBody(utf8, "text/html"), QStringLiteral("Caf\u00c3\u00a9")); // read as ISO-8859-1
    EXPECT_EQ(decodeBody("plain", "text/plain; charset=us-ascii"), QStringLiteral("plain"));
    EXPECT_THROW(decodeBody(latin1, "application/json"), FormatError);
    EXPECT_THROW(decodeBody(QByteArray("\xC3", 1), "application/json; charset=utf-8"), FormatError);
    EXPECT_THROW(decodeBody(utf8, "text/plain; charset=us-ascii"), FormatError);
    // An empty body decodes to a null QString rather than throwing.
    EXPECT_EQ(decodeBody(QByteArray(), "application/json"), QString());
}

// Input that is not JSON, the empty string included, throws a FormatError rather than yielding an
// empty document.
TEST(ParseJsonText, RaisesAFormatErrorForText)
{
    EXPECT_EQ(parseJsonText(QStringLiteral("{\"a\":1}"))["a"], 1);
    EXPECT_THROW(parseJsonText(QStringLiteral("<html>")), FormatError);
    EXPECT_THROW(parseJsonText(QString()), FormatError);
}

} // namespace
} // namespace korvel
