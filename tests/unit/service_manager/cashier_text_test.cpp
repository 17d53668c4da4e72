// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/cashier_text.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

struct Case {
    const char* error;
    const char* line; // "{hint}" stands for the platform's printer settings
};

// Builds the line a case should produce, replacing every "{hint}" with the platform's own
// printer-settings wording so the same table holds on each platform.
QString expected(const char* line)
{
    return QString::fromUtf8(line).replace(QStringLiteral("{hint}"), platform_hints::printerSettings());
}

// The failures a job can end with, as the service, the billing client and the spooler word
// them, and the line the person at the till reads for each.
TEST(CashierText, EveryFailureKindGetsItsCauseAndWhatToDo)
{
    // Several errors share one expected line, for example a disabled printer and a stopped queue,
    // or two OpenPrinter errors that both mean the printer is missing. The printer name in each
    // line comes from the second argument to jobFailureText, not from the error text: "Printer
    // queue is stopped" names no printer, yet its line still says “Bar_Printer”.
    const Case cases[] = {
        {"No printer configured. Go to Printer Settings.",
         "No receipt printer is chosen — choose one in Printer Settings, then Reprint"},
        {"No printer for role kitchen",
         "No printer is set up for “kitchen” — add one for it in Printer Settings, then Reprint"},
        {"Exception: Billing API 404 for orders/999\nURL: https://b/api/orders/999\nBody: {\"message\":\"nf\"}",
         "The billing server did not find order 999 — check the number in the billing app and print it from there "
         "again"},
        {"Exception: Billing API 401 for invoices/1001\nURL: x\nBody: ",
         "The billing server no longer accepts this login — log in again under Server Settings, then Reprint"},
        {"Exception: Billing API 503 for invoices/7\nURL: x\nBody: ",
         "The billing server had a problem with invoice 7 — wait a minute, then Reprint"},
        {"Exception: Billing API 422 for invoices/7\nURL: x\nBody: ",
         "The billing server refused invoice 7 — Reprint; if it fails again, tell your billing provider"},
        {"Exception: Timed out after 15 s: GET https://b/api/invoices/7",
         "The billing server did not answer in time — check the internet connection, then Reprint"},
        {"Exception: Connection refused (GET https://b/api/invoices/7)",
         "Could not reach the billing server — check the internet connection, then Reprint"},
        {"Exception: Host b not found (GET https://b/api/invoices/7)",
         "Could not reach the billing server — check the internet connection, then Reprint"},
        {"Format error: the reply is not JSON (parse error)",
         "The billing server sent a record this program cannot read — tell your billing provider; a Reprint fails "
         "the same way"},
        {"Exception: Not logged in. Open Settings and login to start the service.",
         "Korvel Print is not logged in to the billing server — log in under Server Settings, then Reprint"},
        {"GDI_FAILED: OpenPrinter failed (err=1286): Printer \"Bar_Printer\" is disabled",
         "The printer “Bar_Printer” is switched off or disabled — turn it on, then Reprint (if it stays off, enable it "
         "in {hint})"},
        {"PRINT_FAILED: Printer queue is stopped",
         "The printer “Bar_Printer” is switched off or disabled — turn it on, then Reprint (if it stays off, enable it "
         "in {hint})"},
        {"GDI_FAILED: OpenPrinter failed (err=1801)",
         "The printer “Bar_Printer” is not installed on this computer — choose the printer again in Printer "
         "Settings, then Reprint"},
        {"GDI_FAILED: OpenPrinter failed (err=1030): No such printer \"Bar_Printer\"",
         "The printer “Bar_Printer” is not installed on this computer — choose the printer again in Printer "
         "Settings, then Reprint"},
        {"PRINT_FAILED: Printer is out of paper",
         "The printer “Bar_Printer” is out of paper — load a new roll, then Reprint"},
        {"PRINT_FAILED: Printer has a paper jam",
         "The printer “Bar_Printer” has a paper jam — open it, take out the stuck paper, then Reprint"},
        {"PRINT_FAILED: Printer cover is open",
         "The printer “Bar_Printer” has its cover open — close it, then Reprint"},
        {"PRINT_FAILED: Printer is paused", "The printer “Bar_Printer” is paused — resume it in {hint}, then Reprint"},
        {"PRINT_FAILED: Printer is offline",
         "The printer “Bar_Printer” is offline — check its power and cable, then Reprint"},
        {"PRINT_FAILED: Job not finished within 25 seconds (printing)",
         "The printer “Bar_Printer” did not finish the receipt in time — check that it is on and has paper, then "
         "Reprint"},
        {"Exception: rasterPrint got no reply within 30 s",
         "The printer “Bar_Printer” did not finish the receipt in time — check that it is on and has paper, then "
         "Reprint"},
        {"PRINT_FAILED: Job was cancelled in the spooler",
         "The receipt was cancelled in the print queue — Reprint it if it is still needed"},
        {"PRINT_FAILED: EscPos: StartDocPrinter failed (err=5)",
         "The printer “Bar_Printer” did not take the receipt — check the printer, then Reprint; the details say "
         "more"},
        {"Interrupted: the service stopped before the job finished",
         "Korvel Print stopped before this receipt was printed — Reprint it"},
        {"Something nobody foresaw",
         "The receipt was not printed — Reprint it; if it fails again, the details say why"},
    };
    // Every case is checked, and the error text is streamed after a failure so the report shows
    // which case broke.
    for (const Case& c : cases) {
        EXPECT_EQ(jobFailureText(QString::fromUtf8(c.error), QStringLiteral("Bar_Printer")).line(), expected(c.line))
            << c.error;
    }
}

// With an empty printer name, the cause speaks of "The printer" and no quoted name is inserted.
TEST(CashierText, APrinterWithoutANameIsThePrinter)
{
    // Only the cause is compared here, so the wording of what to do does not affect this test.
    EXPECT_EQ(jobFailureText(QStringLiteral("PRINT_FAILED: Printer is offline"), QString()).cause,
              QStringLiteral("The printer is offline"));
}

// The tests run on Linux, where the printers are CUPS's: no hint may send anyone to Windows.
TEST(CashierText, HintsNameThePlatformsOwnSettings)
{
    // This assumes the tests run on Linux, so the hint must name CUPS.
    EXPECT_TRUE(platform_hints::printerSettings().contains(QStringLiteral("CUPS")));
    // These errors carry no "PRINT_FAILED:" or "GDI_FAILED:" prefix. The check holds whichever
    // line they are mapped to: none may mention Windows.
    for (const char* error : {"Printer \"P\" is disabled", "Printer is paused", "No such printer \"P\""}) {
        EXPECT_FALSE(jobFailureText(QString::fromUtf8(error), QStringLiteral("P")).line().contains(u"Windows"))
            << error;
    }
}

// The same "Not logged in" text gives a different line here than as a job failure, because a
// stopped service is told to start, not to reprint.
TEST(CashierText, WhyTheServiceIsNotRunning)
{
    // The port passed in is the same as the one in the listen error, 8765, so the expected line
    // can quote it either way.
    const std::pair<const char*, const char*> cases[] = {
        {"Not logged in. Open Settings and login to start the service.",
         "Not logged in — log in under Server Settings to start the service"},
        {"Exception: Could not listen on 0.0.0.0:8765: The bound address is already in use",
         "Port 8765 is used by another program — close it, or choose another port in Server Settings, then Start"},
        {"Exception: Could not listen on 0.0.0.0:8765: The address is protected",
         "The print service could not start — press Start to try again; the details say why"},
    };
    for (const auto& [error, line] : cases) {
        EXPECT_EQ(serviceProblemText(QString::fromUtf8(error), 8765).line(), QString::fromUtf8(line)) << error;
    }
}

} // namespace
} // namespace korvel
