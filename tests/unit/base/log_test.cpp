// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel {
namespace {

// Each case holds the text given to logLine and the exact line the sink must receive.
struct LineCase {
    const char* name;
    QString text;
    QString written;
};

class LogLine : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override
    {
        // The sink gets this fixture as its context pointer and stores every line. That lets a
        // test count the lines and compare their text.
        setLogSink([](const QString& line, void* self) { static_cast<LogLine*>(self)->lines.push_back(line); }, this);
    }
    // Clearing the sink stops later logging from writing through a pointer to a fixture that has
    // been destroyed.
    void TearDown() override { setLogSink(nullptr, nullptr); }
    std::vector<QString> lines;
};

TEST_P(LogLine, OutsideTextCannotSplitOrForgeALine)
{
    const LineCase& c = GetParam();
    logLine(c.text);
    // Exactly one line must arrive, because embedded breaks are escaped as visible text. A
    // newline, for example, becomes a backslash and an n, never a second line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogLine,
    ::testing::Values(
        LineCase{"plain_text_unchanged", QStringLiteral("[Orchestrator] Fetched: INV-1 \u2014 \u20B9250 Asha"),
                 QStringLiteral("[Orchestrator] Fetched: INV-1 \u2014 \u20B9250 Asha")},
        LineCase{"forged_line", QStringLiteral("[Orchestrator] Job type=invoice\n[Orchestrator] Print SUCCESS"),
                 QStringLiteral("[Orchestrator] Job type=invoice\\n[Orchestrator] Print SUCCESS")},
        LineCase{"carriage_return_and_tab", QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        LineCase{"other_controls", QStringLiteral("a") + QChar(0x1B) + QStringLiteral("[2Jb") + QChar(0x7F),
                 QStringLiteral("a\\u001b[2Jb\\u007f")},
        LineCase{"unicode_line_separators", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x85),
                 QStringLiteral("a\\u2028b\\u0085")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvel
