// SPDX-License-Identifier: GPL-3.0-or-later
// A body nested far deeper than any real request is refused like any malformed one, wherever the
// nesting sits, and the server goes on answering.
#include "app/base/json_read.h"
#include "tests/unit/http/server_fixture.h"

#include <string>

namespace korvel::test {
namespace {

// Returns depth '[' followed by depth ']', so deepArray(2) is "[[]]". The text is balanced, so
// only its depth can make it invalid.
QByteArray deepArray(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

struct DeepCase {
    const char* name;
    QByteArray path;
    QByteArray body;
};

// Each case starts a fresh server before it sends its request.
class DeepBody : public ServerFixture, public ::testing::WithParamInterface<DeepCase> {
protected:
    void SetUp() override { startServer(); }
};

TEST_P(DeepBody, Gives500AndTheServerKeepsAnswering)
{
    const DeepCase& c = GetParam();
    // text/plain: what a browser sends without asking first.
    const auto response = request(port, "POST", c.path, c.body, {"Content-Type: text/plain"});
    ASSERT_TRUE(response);
    // Too deep a body comes out as the reader's error with status 500. Neither the print callback
    // nor the configure callback may run.
    EXPECT_EQ(response->status, 500);
    const Json body = bodyJson(*response);
    EXPECT_EQ(body["success"], false);
    EXPECT_THAT(body["error"].get<std::string>(), ::testing::HasSubstr("nested deeper than"));
    expectCors(*response);
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(configured.empty());

    const auto health = request(port, "GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

// The deep array is placed in four spots: the whole body, the type member, an extra member only
// one level past the limit, and the configure token. Depth must be caught wherever it appears, not
// just in the fields a route reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepBody,
    ::testing::Values(DeepCase{"print_whole_body", "/print", deepArray(100000)},
                      DeepCase{"print_inside_type", "/print", R"({"type":)" + deepArray(100000) + R"(,"id":1})"},
                      DeepCase{"print_in_an_extra_member", "/print",
                               R"({"type":"invoice","id":1,"x":)" + deepArray(kMaxJsonDepth + 1) + "}"},
                      DeepCase{"configure_inside_token", "/configure",
                               R"({"api_url":"http://b","api_token":)" + deepArray(100000) + "}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerFixture, DeepButAllowedExtraMemberStillPrints)
{
    startServer();
    // The outer object adds one level to the kMaxJsonDepth - 1 array levels, so the body reaches
    // exactly the limit. It must still be accepted and printed.
    const QByteArray body = R"({"type":"invoice","id":1,"x":)" + deepArray(kMaxJsonDepth - 1) + "}";
    const auto response = request(port, "POST", "/print", body);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 202);
    EXPECT_TRUE(QTest::qWaitFor([this] { return printed.size() == 1; }, 2000));
}

} // namespace
} // namespace korvel::test
