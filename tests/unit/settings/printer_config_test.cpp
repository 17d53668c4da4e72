// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/printer_config.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(PrinterConfig, StoredJsonIsCompactWithFourMembersInOrder)
{
    const PrinterConfig config{QStringLiteral("Till 1"), QStringLiteral("EPSON TM-T20"), PrinterType::windowsPrinter,
                               PaperWidth::mm58};
    EXPECT_EQ(
        config.toJsonString(),
        QStringLiteral(R"({"name":"Till 1","address":"EPSON TM-T20","type":"windowsPrinter","paperWidth":"mm58"})"));
    EXPECT_EQ(PrinterConfig::tryParse(config.toJsonString()), config);
}

struct ParseCase {
    const char* name;
    const char* stored; // nullptr: the key is absent
    std::optional<PrinterConfig> expected;
};

class PrinterConfigParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PrinterConfigParse, ReadsWhatItCanAndRefusesTheRest)
{
    const ParseCase& c = GetParam();
    const auto stored = c.stored ? std::optional<QString>(QString::fromUtf8(c.stored)) : std::nullopt;
    EXPECT_EQ(PrinterConfig::tryParse(stored), c.expected);
}

const PrinterConfig kBluetooth80{QStringLiteral("P"), QStringLiteral("A"), PrinterType::bluetooth, PaperWidth::mm80};

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterConfigParse,
    ::testing::Values(
        ParseCase{"absent", nullptr, std::nullopt}, ParseCase{"empty", "", std::nullopt},
        ParseCase{"not_json", "{name", std::nullopt}, ParseCase{"array", "[1]", std::nullopt},
        ParseCase{"no_address", R"({"name":"P","type":"windowsPrinter"})", std::nullopt},
        ParseCase{"name_not_text", R"({"name":5,"address":"A"})", std::nullopt},
        ParseCase{"address_null", R"({"name":"P","address":null})", std::nullopt},
        ParseCase{"unknown_type_no_width", R"({"name":"P","address":"A","type":"usb"})", kBluetooth80},
        ParseCase{"type_wrong_case", R"({"name":"P","address":"A","type":"WindowsPrinter","paperWidth":"MM58"})",
                  kBluetooth80},
        ParseCase{"type_not_text", R"({"name":"P","address":"A","type":1,"paperWidth":58})", kBluetooth80},
        ParseCase{
            "full", R"({"name":"P","address":"A","type":"windowsPrinter","paperWidth":"mm58","x":1})",
            PrinterConfig{QStringLiteral("P"), QStringLiteral("A"), PrinterType::windowsPrinter, PaperWidth::mm58}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvel
