// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/origin_policy.h"
#include "app/services/registrable_domain.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Accepted forms come back with a lowercase host and with the scheme's default port dropped; other
// ports are kept. A single trailing slash is dropped, and a non-ASCII host is returned in its
// ASCII-compatible form.
TEST(OriginPolicy, NormalizesWhatBrowsersSendAndRefusesTheRest)
{
    const struct {
        const char* given;
        const char* normalized; // nullptr: not an origin
    } cases[] = {
        {"https://Shop.Example", "https://shop.example"},
        {"https://shop.example:443", "https://shop.example"},
        {"http://shop.example:80", "http://shop.example"},
        {"http://192.168.1.20:3000", "http://192.168.1.20:3000"},
        {"https://shop.example/", "https://shop.example"},
        {"https://b\xC3\xBC"
         "cher.example",
         "https://xn--bcher-kva.example"},
        {"null", nullptr},
        {"", nullptr},
        {"file:///tmp/page.html", nullptr},
        {"https://shop.example/billing", nullptr},
        {"https://me@shop.example", nullptr},
        {"https://shop.example?x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::optional<QString> normalized = OriginPolicy::normalize(QString::fromUtf8(c.given));
        if (c.normalized == nullptr) {
            // If a value comes back where none is expected, it is printed to show what was wrongly
            // accepted.
            EXPECT_FALSE(normalized.has_value()) << qPrintable(normalized.value_or(QString()));
        } else {
            // An optional compares equal to a QString only when it holds a value and that value
            // matches.
            EXPECT_EQ(normalized, QString::fromUtf8(c.normalized));
        }
    }
}

TEST(OriginPolicy, TheBackendsOwnSiteIsApprovedAndOthersOnlyWhenListed)
{
    // The backend's path and its "api" label play no part: any https origin with the same
    // registrable domain is approved, whatever its port.
    const QString backend = QStringLiteral("https://api.shop.example/v1");
    const QStringList listed = {QStringLiteral("http://192.168.1.20:3000"), QStringLiteral("https://POS.example")};
    const struct {
        const char* origin;
        bool approved;
    } cases[] = {
        {"https://app.shop.example", true},
        {"https://shop.example", true},
        {"https://api.shop.example:8443", true},
        {"http://app.shop.example", false}, // another scheme is another site
        {"https://shop.example.evil.example", false},
        {"https://evilshop.example", false},
        {"https://pos.example", true},
        {"http://192.168.1.20:3000", true},
        {"http://192.168.1.20:3001", false},
        {"null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(OriginPolicy::isApproved(QString::fromUtf8(c.origin), backend, listed), c.approved);
    }
}

TEST(RegistrableDomain, FollowsThePublicSuffixList)
{
    // Where the platform has no list every host is its own site; these hold there too.
    EXPECT_EQ(registrableDomain(QStringLiteral("192.168.1.20")), QStringLiteral("192.168.1.20"));
    // A bare name is returned lowercased as its own site.
    EXPECT_EQ(registrableDomain(QStringLiteral("LOCALHOST")), QStringLiteral("localhost"));
    // Empty input yields empty output.
    EXPECT_EQ(registrableDomain(QString()), QString());

    // "com" is a public suffix, so one label more is kept: "example.com".
    EXPECT_EQ(registrableDomain(QStringLiteral("api.shop.example.com")), QStringLiteral("example.com"));
    // "co.uk" is itself a suffix, so the kept part has three labels, "shop.co.uk".
    EXPECT_EQ(registrableDomain(QStringLiteral("till.shop.co.uk")), QStringLiteral("shop.co.uk"));
    // Hosts of one shared suffix are strangers to each other.
    EXPECT_NE(registrableDomain(QStringLiteral("a.github.io")), registrableDomain(QStringLiteral("b.github.io")));
}

} // namespace
} // namespace korvel
