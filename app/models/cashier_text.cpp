// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/cashier_text.h"

#include <QRegularExpression>

#include <initializer_list>
#include <optional>

namespace korvel {
namespace {

// Appended to most action texts, after the step that clears the cause.
const QString kThenReprint = QStringLiteral(", then Reprint");

// An empty name gives the generic subject. Otherwise the name is set in curly quotes, as in: The
// printer “Front desk”.
QString thePrinter(const QString& printerName)
{
    return printerName.isEmpty() ? QStringLiteral("The printer")
                                 : QStringLiteral("The printer \u201C") + printerName + QStringLiteral("\u201D");
}

// A substring test without regard to case, so "Out Of Paper" matches the needle "out of paper".
bool has(const QString& text, const char* needle)
{
    return text.contains(QLatin1String(needle), Qt::CaseInsensitive);
}

// True at the first needle found; an empty list gives false.
bool hasAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles) {
        if (has(text, needle)) {
            return true;
        }
    }
    return false;
}

// What the spooler or the printer says stops it: the same words come from a job the follower
// gave up on, from the printer's state and from a queue that refuses jobs.
std::optional<CashierText> printerState(const QString& error, const QString& printerName)
{
    // The checks run in order and the first hit wins. An error holding both "paper jam" and
    // "offline" is reported as the jam.
    const QString printer = thePrinter(printerName);
    if (hasAny(error, {"out of paper", "media-empty", "media-needed"})) {
        return CashierText{printer + QStringLiteral(" is out of paper"),
                           QStringLiteral("load a new roll") + kThenReprint};
    }
    if (hasAny(error, {"paper jam", "media-jam"})) {
        return CashierText{printer + QStringLiteral(" has a paper jam"),
                           QStringLiteral("open it, take out the stuck paper") + kThenReprint};
    }
    if (hasAny(error, {"cover is open", "door-open", "cover-open"})) {
        return CashierText{printer + QStringLiteral(" has its cover open"), QStringLiteral("close it") + kThenReprint};
    }
    if (hasAny(error, {"is paused"})) {
        return CashierText{printer + QStringLiteral(" is paused"),
                           QStringLiteral("resume it in ") + platform_hints::printerSettings() + kThenReprint};
    }
    // Windows: ERROR_PRINTER_NOT_ACCEPTING... and CUPS's not-accepting-jobs (0x0506) both read
    // "(err=1286)"; a stopped queue or job is the same to the person at the till.
    if (hasAny(error, {"is disabled", "queue is stopped", "stopped in the spooler", "err=1286", "not accepting"})) {
        return CashierText{printer + QStringLiteral(" is switched off or disabled"),
                           QStringLiteral("turn it on") + kThenReprint +
                               QStringLiteral(" (if it stays off, enable it in ") + platform_hints::printerSettings() +
                               QStringLiteral(")")};
    }
    if (hasAny(error, {"offline", "timed-out", "shutdown"})) {
        return CashierText{printer + QStringLiteral(" is offline"),
                           QStringLiteral("check its power and cable") + kThenReprint};
    }
    if (hasAny(error, {"reports an error"})) {
        return CashierText{printer + QStringLiteral(" reports a fault"),
                           QStringLiteral("check its lights and paper") + kThenReprint};
    }
    // Windows: ERROR_INVALID_PRINTER_NAME (1801); CUPS: no such queue.
    if (hasAny(error, {"no such printer", "err=1801", "err=1030", "not-found"})) {
        return CashierText{printer + QStringLiteral(" is not installed on this computer"),
                           QStringLiteral("choose the printer again in Printer Settings") + kThenReprint};
    }
    // None of the words matched, and the caller goes on with its own checks.
    return std::nullopt;
}

// Recognises only the message shapes listed below. Anything else yields none, so that
// jobFailureText can go on to printer causes.
std::optional<CashierText> billingServer(const QString& error)
{
    // "Billing API 404 for orders/999\nURL: …\nBody: …"
    static const QRegularExpression status(QStringLiteral(R"(Billing API (\d+) for (invoices|orders)/(-?\d+))"));
    // The pattern is unanchored, so the status line may sit anywhere in the message, and the
    // number after the slash may be negative. For "Billing API 404 for orders/999" the captures
    // are 404, orders and 999, and the record reads "order 999".
    const QRegularExpressionMatch m = status.match(error);
    if (m.hasMatch()) {
        const int code = m.captured(1).toInt();
        const QString record =
            (m.captured(2) == u"orders" ? QStringLiteral("order ") : QStringLiteral("invoice ")) + m.captured(3);
        // 404 names the missing record, 401 and 403 point at the stored login, and 500 and above
        // are the server's own trouble. Any other code, such as 400 or 409, falls through to
        // "refused".
        if (code == 404) {
            return CashierText{QStringLiteral("The billing server did not find ") + record,
                               QStringLiteral("check the number in the billing app and print it from there again")};
        }
        if (code == 401 || code == 403) {
            return CashierText{QStringLiteral("The billing server no longer accepts this login"),
                               QStringLiteral("log in again under Server Settings") + kThenReprint};
        }
        if (code >= 500) {
            return CashierText{QStringLiteral("The billing server had a problem with ") + record,
                               QStringLiteral("wait a minute") + kThenReprint};
        }
        return CashierText{QStringLiteral("The billing server refused ") + record,
                           QStringLiteral("Reprint; if it fails again, tell your billing provider")};
    }
    if (has(error, "Timed out after")) {
        return CashierText{QStringLiteral("The billing server did not answer in time"),
                           QStringLiteral("check the internet connection") + kThenReprint};
    }
    if (hasAny(error, {"Format error", "Type error"})) {
        return CashierText{QStringLiteral("The billing server sent a record this program cannot read"),
                           QStringLiteral("tell your billing provider; a Reprint fails the same way")};
    }
    if (hasAny(error, {"Invalid backend URL", "contains a line break"})) {
        return CashierText{QStringLiteral("The saved login is not usable"),
                           QStringLiteral("log in again under Server Settings") + kThenReprint};
    }
    if (hasAny(error, {"Not logged in"})) {
        return CashierText{QStringLiteral("Korvel Print is not logged in to the billing server"),
                           QStringLiteral("log in under Server Settings") + kThenReprint};
    }
    // The rest of the client's failures are the network's, as "<what went wrong> (GET https://…)".
    if (has(error, "(GET ")) {
        return CashierText{QStringLiteral("Could not reach the billing server"),
                           QStringLiteral("check the internet connection") + kThenReprint};
    }
    return std::nullopt;
}

} // namespace

// Joins cause and action with a spaced em dash, giving for example: The printer is out of paper —
// load a new roll, then Reprint.
QString CashierText::line() const
{
    return cause + QStringLiteral(" \u2014 ") + action;
}

// Tries causes from most specific to most general and returns the first hit. There is always an
// answer; the last one is generic and points to the details.
CashierText jobFailureText(const QString& error, const QString& printerName)
{
    if (has(error, "No printer configured")) {
        return {QStringLiteral("No receipt printer is chosen"),
                QStringLiteral("choose one in Printer Settings") + kThenReprint};
    }
    // ".+" stops at a line break, so only the rest of that line is taken and then trimmed. "No
    // printer for role kitchen" becomes: No printer is set up for “kitchen”.
    static const QRegularExpression role(QStringLiteral(R"(No printer for role (.+))"));
    const QRegularExpressionMatch roleMatch = role.match(error);
    if (roleMatch.hasMatch()) {
        return {QStringLiteral("No printer is set up for \u201C") + roleMatch.captured(1).trimmed() +
                    QStringLiteral("\u201D"),
                QStringLiteral("add one for it in Printer Settings") + kThenReprint};
    }
    if (has(error, "Interrupted")) {
        return {QStringLiteral("Korvel Print stopped before this receipt was printed"), QStringLiteral("Reprint it")};
    }
    if (has(error, "The service has stopped")) {
        return {QStringLiteral("The print service stopped before this receipt was printed"),
                QStringLiteral("Reprint it")};
    }
    // Billing is checked before printer state. A billing error whose text also holds a printer
    // word such as "offline" is therefore reported as the billing failure.
    if (std::optional<CashierText> billing = billingServer(error)) {
        return *billing;
    }
    if (std::optional<CashierText> state = printerState(error, printerName)) {
        return *state;
    }
    const QString printer = thePrinter(printerName);
    if (hasAny(error, {"not finished within", "no reply within"})) {
        return {printer + QStringLiteral(" did not finish the receipt in time"),
                QStringLiteral("check that it is on and has paper") + kThenReprint};
    }
    // Must come before the next check, whose list holds the broader "spooler" and would otherwise
    // claim a cancelled job.
    if (has(error, "cancelled in the spooler")) {
        return {QStringLiteral("The receipt was cancelled in the print queue"),
                QStringLiteral("Reprint it if it is still needed")};
    }
    // Broad needles, checked last. They match anywhere in the text and in any case, so they catch
    // spooler or driver messages that no narrower check above claimed.
    if (hasAny(error, {"GDI_FAILED", "PRINT_FAILED", "EscPos", "rasterPrint", "spooler", "cups"})) {
        return {printer + QStringLiteral(" did not take the receipt"),
                QStringLiteral("check the printer") + kThenReprint + QStringLiteral("; the details say more")};
    }
    // Reached when nothing above matched, an empty error included.
    return {QStringLiteral("The receipt was not printed"),
            QStringLiteral("Reprint it; if it fails again, the details say why")};
}

// The port only appears in the text. The checks run in order, so an error that reads both "address
// in use" and "permission" is told as the port conflict.
CashierText serviceProblemText(const QString& error, qint64 port)
{
    const QString portText = QString::number(port);
    if (has(error, "Not logged in")) {
        return {QStringLiteral("Not logged in"), QStringLiteral("log in under Server Settings to start the service")};
    }
    if (hasAny(error, {"already in use", "address in use"})) {
        return {QStringLiteral("Port ") + portText + QStringLiteral(" is used by another program"),
                QStringLiteral("close it, or choose another port in Server Settings, then Start")};
    }
    // "access" is a loose needle: any message containing it, such as "access denied", lands here
    // rather than in the generic answer.
    if (hasAny(error, {"permission", "access"})) {
        return {QStringLiteral("This computer does not let Korvel Print use port ") + portText,
                QStringLiteral("choose another port in Server Settings, then Start")};
    }
    return {QStringLiteral("The print service could not start"),
            QStringLiteral("press Start to try again; the details say why")};
}

} // namespace korvel
