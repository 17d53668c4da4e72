// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/json_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// Returns depth opening brackets, then the inner text, then depth closing brackets, so nested(2)
// gives "[[1]]". The open and close characters can be swapped for another pair.
std::string nested(int depth, const std::string& inner = "1", char open = '[', char close = ']')
{
    return std::string(static_cast<size_t>(depth), open) + inner + std::string(static_cast<size_t>(depth), close);
}

struct DepthCase {
    const char* name;
    std::string text;
    bool accepted;
};

// Each DepthCase runs as its own test, and that test takes its name from the case's name field.
class JsonDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepth, AcceptsUpToTheLimitAndRefusesBeyondAsAParseError)
{
    const DepthCase& c = GetParam();
    // Accepted texts must parse without throwing. Refused texts must throw the reader's own
    // parse_error and not some other exception type.
    if (c.accepted) {
        EXPECT_NO_THROW((void)parseJson(c.text));
    } else {
        EXPECT_THROW((void)parseJson(c.text), Json::parse_error);
    }
}

// This is the object form of nested: objectsNested(2) gives {"a":{"a":1}}, so each level adds one
// opening and one closing brace.
std::string objectsNested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"a":)";
    }
    text += "1";
    return text + std::string(static_cast<size_t>(depth), '}');
}

// The cases test the limit from both sides for arrays and for objects. They show that brackets
// inside a string do not count, even after an escaped quote. Closing brackets lower the depth
// again, and depth inside an object member counts like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonDepth,
    ::testing::Values(
        DepthCase{"arrays_at_the_limit", nested(kMaxJsonDepth), true},
        DepthCase{"arrays_one_past", nested(kMaxJsonDepth + 1), false},
        DepthCase{"objects_at_the_limit", objectsNested(kMaxJsonDepth), true},
        DepthCase{"objects_one_past", objectsNested(kMaxJsonDepth + 1), false},
        DepthCase{"hundred_thousand_deep", nested(100000), false},
        // Unbalanced: the reader would only fail at the very end.
        DepthCase{"deep_and_unclosed", std::string(100000, '['), false},
        DepthCase{"brackets_in_strings_do_not_count", "[\"" + std::string(500, '[') + "\"]", true},
        DepthCase{"escaped_quote_keeps_the_string_open",
                  R"(["\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["])", true},
        DepthCase{"closing_brackets_bring_the_depth_back",
                  "[" + nested(kMaxJsonDepth - 1) + "," + nested(kMaxJsonDepth - 1) + "]", true},
        DepthCase{"deep_member_of_an_object", R"({"type":)" + nested(kMaxJsonDepth) + R"(,"id":1})", false}),
    [](const auto& info) { return std::string(info.param.name); });

// For nested(kMaxJsonDepth + 1), the error must name the limit. It must also report byte
// kMaxJsonDepth + 1, which is where the first bracket past the limit sits.
TEST(JsonRead, TooDeepSaysSoAndWhere)
{
    try {
        (void)parseJson(nested(kMaxJsonDepth + 1));
        FAIL() << "no error";
    } catch (const Json::parse_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("nested deeper than 64 levels"));
        EXPECT_EQ(e.byte, static_cast<size_t>(kMaxJsonDepth + 1));
    }
}

// Syntax errors that have nothing to do with depth still come out as parse_error. A shallow object
// survives a round trip through dump unchanged.
TEST(JsonRead, OtherSyntaxErrorsAreTheReadersOwn)
{
    EXPECT_THROW((void)parseJson("[1,"), Json::parse_error);
    EXPECT_THROW((void)parseJson(R"({"total":11e11111})"), Json::parse_error); // too large for a double
    EXPECT_EQ(parseJson(R"({"type":"invoice","id":7})").dump(), R"({"type":"invoice","id":7})");
}

} // namespace
} // namespace korvel
