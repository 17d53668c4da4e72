// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/printer_config.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// toJsonString writes compact JSON with the four members in a fixed order, and tryParse reads the
// same text back to an equal config.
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
    // nullptr is passed as std::nullopt, so a missing key and an empty string are tested apart.
    const char* stored; // nullptr: the key is absent
    std::optional<PrinterConfig> expected;
};

class PrinterConfigParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PrinterConfigParse, ReadsWhatItCanAndRefusesTheRest)
{
    const ParseCase& c = GetParam();
    // Turns the case's C string into the optional text tryParse takes.
    const auto stored = c.stored ? std::optional<QString>(QString::fromUtf8(c.stored)) : std::nullopt;
    EXPECT_EQ(PrinterConfig::tryParse(stored), c.expected);
}

// The type and paper width that parsing falls back to when the stored ones cannot be read.
const PrinterConfig kBluetooth80{QStringLiteral("P"), QStringLiteral("A"), PrinterType::bluetooth, PaperWidth::mm80};

// Going by this table, a missing or non-text name or address gives no config, as do absent, empty,
// malformed and non-object input. A type or width that is unknown, in the wrong case or not text
// falls back to bluetooth and 80 mm without failing the parse, and unknown members are ignored.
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

namespace korvel {
namespace {

// Builds a four-member config with no profile, for the head() tests.
PrinterConfig counter(PaperWidth paper = PaperWidth::mm80)
{
    return PrinterConfig{QStringLiteral("Counter"), QStringLiteral("TM-T20"), PrinterType::windowsPrinter, paper};
}

// With no profile, head() gives the default head for the paper width: 384 dots per line for 58 mm
// and 576 for 80 mm. All other members are the same for both widths.
TEST(PrinterProfile, WithoutOneTheCommonHeadForThePaperPrints)
{
    EXPECT_EQ(counter(PaperWidth::mm58).head().dotsPerLine, 384);
    EXPECT_EQ(counter(PaperWidth::mm80).head().dotsPerLine, 576);
    for (const PaperWidth paper : {PaperWidth::mm58, PaperWidth::mm80}) {
        const PrinterProfile head = counter(paper).head();
        EXPECT_EQ(head.dpi, 203);
        EXPECT_EQ(head.cut, CutMode::full);
        EXPECT_EQ(head.feedLines, 0);
        EXPECT_EQ(head.rasterCommand, RasterCommand::gsv0);
        EXPECT_FALSE(head.drawer.has_value());
    }
    // A printer stored before profiles keeps its four members and follows its paper width.
    EXPECT_EQ(PrinterConfig::tryParse(counter().toJsonString())->profile, std::nullopt);
}

// The profile's members are written flat after the four config members, with the drawer as a
// nested object and role last, and the whole config reads back equal.
TEST(PrinterProfile, StoredBesideThePrinterAndReadBack)
{
    PrinterConfig config = counter();
    PrinterProfile profile;
    profile.dotsPerLine = 512;
    profile.dpi = 180;
    profile.cut = CutMode::partial;
    profile.feedLines = 4;
    profile.rasterCommand = RasterCommand::escstar;
    profile.drawer = DrawerKick{5, 100, 200};
    config.profile = profile;
    config.role = QStringLiteral("kitchen");
    EXPECT_EQ(config.toJsonString(),
              QStringLiteral(R"({"name":"Counter","address":"TM-T20","type":"windowsPrinter","paperWidth":"mm80",)"
                             R"("dotsPerLine":512,"dpi":180,"cut":"partial","feedLines":4,"rasterCommand":"escstar",)"
                             R"("drawer":{"pin":5,"onMs":100,"offMs":200},"role":"kitchen"})"));
    EXPECT_EQ(PrinterConfig::tryParse(config.toJsonString()), config);
}

// Each profile member is read on its own. One that cannot be read keeps the paper width's default,
// and the others in the same object still apply.
TEST(PrinterProfile, MembersThatCannotBeReadKeepTheirDefaultsAndUnknownOnesAreIgnored)
{
    struct Case {
        const char* name;
        const char* members; // added to a 58 mm printer
        PrinterProfile expected;
    };
    const PrinterProfile d58 = PrinterProfile::defaultFor(PaperWidth::mm58);
    // Copies the 58 mm defaults and applies one edit, giving the expected head for a case.
    const auto changed = [&](auto change) {
        PrinterProfile p = d58;
        change(p);
        return p;
    };
    // Dots given as text are ignored while the cut beside them is applied, and out-of-range dots
    // and dpi both fall back. A drawer on pin 3 gives no drawer, while pin 2 alone gets a 120 ms
    // on and 240 ms off pulse.
    const std::vector<Case> cases = {
        {"only the cut", R"("cut":"none")", changed([](PrinterProfile& p) { p.cut = CutMode::none; })},
        {"dots as text", R"("dotsPerLine":"384","cut":"partial")",
         changed([](PrinterProfile& p) { p.cut = CutMode::partial; })},
        {"dots out of range", R"("dotsPerLine":10,"dpi":5000)", d58},
        {"unknown cut and raster", R"("cut":"half","rasterCommand":"GSV0")", d58},
        {"negative feed", R"("feedLines":-2)", d58},
        {"drawer on pin 3 is no drawer", R"("drawer":{"pin":3})", d58},
        {"drawer with default pulse", R"("drawer":{"pin":2})", changed([](PrinterProfile& p) {
             p.drawer = DrawerKick{2, 120, 240};
         })},
        {"drawer null", R"("drawer":null)", d58},
        {"unknown members", R"("dpi":180,"head":"thermal","x":[1])", changed([](PrinterProfile& p) { p.dpi = 180; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's members go in after paperWidth through %1, so each case parses as a complete
        // 58 mm printer.
        const QString text =
            QStringLiteral(R"({"name":"P","address":"A","type":"windowsPrinter","paperWidth":"mm58",%1})")
                .arg(QString::fromUtf8(c.members));
        const std::optional<PrinterConfig> config = PrinterConfig::tryParse(text);
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->head(), c.expected);
    }
}

// listFromJson keeps every entry it can read and names each one it cannot by its index, as
// "printers[i]: ".
TEST(PrinterConfigList, PrintersWithRolesAreReadWhereTheyCanBeAndTheRestIsNamed)
{
    QStringList errors;
    // Of the four entries, index 1 has no role and index 2 has a name that is not text, so both
    // are dropped. A role is trimmed, and an entry without a type is still read.
    const QList<PrinterConfig> printers = PrinterConfig::listFromJson(
        QStringLiteral(R"([{"name":"Kitchen","address":"kitchen-q","type":"windowsPrinter","paperWidth":"mm80",)"
                       R"("role":" kitchen ","cut":"none"},)"
                       R"({"name":"No role","address":"q"},)"
                       R"({"name":5,"address":"q","role":"bar"},)"
                       R"({"name":"Bar","address":"bar-q","paperWidth":"mm58","role":"bar"}])"),
        &errors);
    ASSERT_EQ(printers.size(), 2);
    EXPECT_EQ(printers[0].role, QStringLiteral("kitchen"));
    EXPECT_EQ(printers[0].head().cut, CutMode::none);
    EXPECT_EQ(printers[1].address, QStringLiteral("bar-q"));
    EXPECT_EQ(printers[1].head().dotsPerLine, 384);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("printers[1]: "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("printers[2]: "))) << errors[1].toStdString();
    // Writing the two printers with listToJsonString and reading them back gives the same list.
    EXPECT_EQ(PrinterConfig::listFromJson(PrinterConfig::listToJsonString(printers)), printers);

    // Malformed JSON, a single object and a bare number each give an empty list and exactly one
    // error.
    for (const char* bad : {"{", "{\"role\":\"x\"}", "7"}) {
        QStringList why;
        EXPECT_TRUE(PrinterConfig::listFromJson(QString::fromUtf8(bad), &why).isEmpty());
        EXPECT_EQ(why.size(), 1) << bad;
    }
    // Empty text gives an empty list; the errors list can be left out.
    EXPECT_TRUE(PrinterConfig::listFromJson(QString()).isEmpty());
}

} // namespace
} // namespace korvel
