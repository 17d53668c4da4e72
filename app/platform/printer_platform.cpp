// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/printer_platform.h"

#include "app/base/app_exception.h"
#include "app/base/async_gate.h"
#include "app/base/log.h"
#include "app/base/memory.h"
#include "app/platform/alignment_page.h"
#include "app/platform/channel_call.h"
#include "app/platform/raster.h"
#include "app/platform/receipt_painter.h"
#include "app/utils/receipt_builder.h"
#include "printer/job_follower.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <functional>
#include <optional>

namespace korvel {
namespace {

QString tag(const QString& text)
{
    return QStringLiteral("[PrinterPlatform] ") + text;
}

} // namespace

// What every copy of one bridge shares: the host, and the turn of its one printer.
//
// One print at a time from building its page to the printer's reply. A page is megabytes of
// pixels while a print waiting its turn holds only its invoice, so a burst of jobs queues here
// instead of piling rasters up in front of the printer, and receipts come out in the order
// they were asked for. Preparing the next page while one prints would save a few milliseconds
// against a printer that takes a second per receipt, and two pages prepared side by side
// reach the printer in whichever order their workers finish. When the last page is through,
// the pixels' memory goes back to the system if the page was a long one; an ordinary page's
// memory stays for the next receipt, which would otherwise fault in every page of it again.
// After a burst (more than one print before the printer fell idle) everything goes back: the
// jobs' invoices and replies freed far more than one page.
struct PrinterBridgeState {
    static constexpr size_t kPageBytesKept = size_t{4} << 20;

    PrinterBridgeState(std::shared_ptr<PrinterHost> printerHost, std::chrono::milliseconds deadline)
        : host(std::move(printerHost))
        , replyDeadline(deadline)
    {
    }

    const std::shared_ptr<PrinterHost> host;
    const std::chrono::milliseconds replyDeadline;
    // Written by the worker that paints a page, read when the turn falls idle.
    std::atomic<size_t> lastPageBytes{0};
    std::atomic<int> pagesSinceIdle{0};
    AsyncGate printerTurn{1, [this] {
                              if (lastPageBytes.load() > kPageBytesKept || pagesSinceIdle.exchange(0) > 1) {
                                  releaseFreeMemory();
                              }
                          }};
};

namespace {

// Where a print goes and how the printer makes it: the head it is laid out for, and how its
// job ends.
struct PrintTarget {
    QString printerName;
    int paperWidthMm = 80;
    PrinterProfile head;
    bool kickDrawer = false;

    static PrintTarget of(const PrinterConfig& printer)
    {
        return {printer.address, korvel::paperWidthMm(printer.paperWidth), printer.head(), false};
    }
    static PrintTarget of(QString printerName, int paperWidthMm)
    {
        return {std::move(printerName), paperWidthMm, PrinterProfile::defaultFor(paperWidthForMm(paperWidthMm)), false};
    }
    receipt::PageFrame frame() const { return receipt::PageFrame::forHead(paperWidthMm, head.dotsPerLine, head.dpi); }
};

// "printInvoice → Kitchen (80mm)": which print was asked for, where and on what paper.
void logAsked(const QString& what, const PrintTarget& target)
{
    logLine(tag(what + QStringLiteral(" → ") + target.printerName + QStringLiteral(" (") +
                QString::number(target.paperWidthMm) + QStringLiteral("mm)")));
}

// How the job ends, for the host: the same names the stored profile uses.
void addFinish(printer::ChannelMap& args, const PrintTarget& target)
{
    args.emplace("cut", printer::ChannelValue(ss(cutModeName(target.head.cut))));
    args.emplace("feedLines", printer::ChannelValue(static_cast<std::int32_t>(target.head.feedLines)));
    args.emplace("rasterCommand", printer::ChannelValue(ss(rasterCommandName(target.head.rasterCommand))));
    if (target.kickDrawer && target.head.drawer) {
        printer::ChannelMap drawer;
        drawer.emplace("pin", printer::ChannelValue(static_cast<std::int32_t>(target.head.drawer->pin)));
        drawer.emplace("onMs", printer::ChannelValue(static_cast<std::int32_t>(target.head.drawer->onMs)));
        drawer.emplace("offMs", printer::ChannelValue(static_cast<std::int32_t>(target.head.drawer->offMs)));
        args.emplace("drawer", printer::ChannelValue(std::move(drawer)));
    }
}

// A laid-out page, or the failure that stopped the layout; carried back from the worker.
struct BuiltPage {
    receipt::PageLayout page;
    std::exception_ptr error;
};

template <typename Build>
std::shared_ptr<BuiltPage> buildOnWorker(Build build)
{
    auto built = std::make_shared<BuiltPage>();
    try {
        built->page = build();
    } catch (...) {
        built->error = std::current_exception();
    }
    return built;
}

// The worker's part of a print: paint, crop. The page is painted straight from its layout in
// the printer's own pixel order, only as tall as its content, so no page-sized raster is made
// and there is nothing left to convert. Each stage records how far it got so
// the main loop can log exactly the stages that ran.
struct PreparedRaster {
    int width = 0;
    int height = 0;
    int rows = 0;
    bool rasterised = false;
    bool cropped = false;
    printer::ChannelBytes bgra;
    QString error;
};

std::shared_ptr<PreparedRaster> prepareRaster(const receipt::PageLayout& page, int dpi, PrinterBridgeState& state)
{
    auto out = std::make_shared<PreparedRaster>();
    try {
        PaintedReceipt painted = paintReceipt(page, dpi);
        out->width = painted.width;
        out->height = painted.pageHeight;
        out->rasterised = true;
        out->rows = findContentHeight(painted.bgra.data(), painted.width, painted.rows);
        out->cropped = true;
        state.lastPageBytes = painted.bgra.size();
        ++state.pagesSinceIdle;
        out->bgra = takeTopRows(std::move(painted), out->rows);
    } catch (const std::exception& e) {
        out->error = errorText(e);
    }
    return out;
}

QString deadlineText(std::chrono::milliseconds deadline)
{
    if (deadline.count() % 1000 == 0) {
        return QStringLiteral("%1 seconds").arg(deadline.count() / 1000);
    }
    return QStringLiteral("%1 ms").arg(deadline.count());
}

PrintResult failedPrint(const QString& text)
{
    logLine(tag(QStringLiteral("_windowsRasterPrint error: ") + text));
    return PrintResult::failure(text);
}

// What a channel reply means for the print.
PrintResult resultOf(const printer::ChannelReply& reply)
{
    if (reply.isError()) {
        const QString code = QString::fromStdString(reply.code);
        const QString message = QString::fromStdString(reply.message);
        logLine(tag(QStringLiteral("rasterPrint error: ") + code + QStringLiteral(" — ") + message));
        return PrintResult::failure(code + QStringLiteral(": ") + message);
    }
    if (reply.isNotImplemented()) {
        // The host has no printer channel (or no such method): the call itself failed.
        const QString message = reply.message.empty() ? QStringLiteral("No implementation found for method rasterPrint")
                                                      : QString::fromStdString(reply.message);
        return failedPrint(AppException(message).text());
    }
    const bool* value = reply.value.as<bool>();
    if (value != nullptr && *value) {
        logLine(tag(QStringLiteral("rasterPrint succeeded ✓")));
        return PrintResult::ok();
    }
    return PrintResult::failure(QStringLiteral("rasterPrint returned false"));
}

// Paints, crops and sends one laid-out page; the caller holds the printer's turn.
QCoro::Task<PrintResult> windowsRasterPrint(std::shared_ptr<PrinterBridgeState> state, PrintTarget target,
                                            receipt::PageLayout page)
{
    const QString printerName = target.printerName;
    const int dpi = target.head.dpi;
    logLine(tag(QStringLiteral("Rasterizing PDF at %1dpi…").arg(dpi)));
    QFuture<std::shared_ptr<PreparedRaster>> preparing =
        QtConcurrent::run([state, dpi, page = std::move(page)] { return prepareRaster(page, dpi, *state); });
    const std::shared_ptr<PreparedRaster> prepared = co_await preparing;
    if (prepared->rasterised) {
        logLine(tag(QStringLiteral("Raster: %1×%2px").arg(prepared->width).arg(prepared->height)));
    }
    if (prepared->cropped) {
        logLine(tag(QStringLiteral("Content height: %1 px").arg(prepared->rows)));
    }
    if (!prepared->error.isEmpty()) {
        co_return failedPrint(prepared->error);
    }

    // The reply deadline is how long the job may stand still; a long receipt gets the time a
    // slow head needs to print it on top, as the host allows it.
    const std::chrono::milliseconds deadline = printer::PrintCeiling(state->replyDeadline, prepared->rows, dpi);
    logLine(tag(QStringLiteral("Sending rasterPrint to \"") + printerName + QStringLiteral("\"…")));
    printer::ChannelMap args;
    args.emplace("printerName", printer::ChannelValue(printerName.toStdString()));
    args.emplace("pixels", printer::ChannelValue(std::move(prepared->bgra)));
    args.emplace("widthPx", printer::ChannelValue(static_cast<std::int32_t>(prepared->width)));
    args.emplace("heightPx", printer::ChannelValue(static_cast<std::int32_t>(prepared->rows)));
    args.emplace("dpi", printer::ChannelValue(static_cast<std::int32_t>(dpi)));
    // The host follows the job until the spooler finishes it, and gives it up in time to say
    // so before this call stops waiting.
    args.emplace("deadlineMs", printer::ChannelValue(static_cast<std::int32_t>(
                                   std::min<std::chrono::milliseconds::rep>(state->replyDeadline.count(), INT_MAX))));
    addFinish(args, target);

    std::optional<printer::ChannelReply> reply;
    try {
        std::optional<printer::ChannelReply> received =
            co_await callWithDeadline(state->host, "rasterPrint", printer::ChannelValue(std::move(args)), deadline);
        reply = std::move(received);
    } catch (const std::exception& e) {
        co_return failedPrint(errorText(e));
    }
    if (!reply) {
        co_return failedPrint(
            AppException(QStringLiteral("rasterPrint got no reply within ") + deadlineText(deadline)).text());
    }
    co_return resultOf(*reply);
}

QCoro::Task<PrintResult> buildAndPrint(std::shared_ptr<PrinterBridgeState> state, PrintTarget target,
                                       std::function<receipt::PageLayout()> build)
{
    // The turn is taken before the document is built, so prints come out in the order they were
    // asked for whichever worker finishes first.
    const AsyncGate::Pass pass = co_await state->printerTurn.enter();
    QFuture<std::shared_ptr<BuiltPage>> building =
        QtConcurrent::run([build = std::move(build)] { return buildOnWorker(build); });
    const std::shared_ptr<BuiltPage> built = co_await building;
    if (built->error) {
        std::rethrow_exception(built->error);
    }
    PrintResult result = co_await windowsRasterPrint(state, std::move(target), std::move(built->page));
    co_return result;
}

QCoro::Task<PrintResult> printLaidOut(std::shared_ptr<PrinterBridgeState> state, PrintTarget target,
                                      receipt::PageLayout page)
{
    const AsyncGate::Pass pass = co_await state->printerTurn.enter();
    PrintResult result = co_await windowsRasterPrint(state, std::move(target), std::move(page));
    co_return result;
}

QCoro::Task<QList<PrinterDevice>> windowsPrinters(std::shared_ptr<PrinterHost> host)
{
    QFuture<printer::PrinterListResult> listing = QtConcurrent::run([host = std::move(host)] {
        try {
            return host->listPrinters();
        } catch (const std::exception& e) {
            printer::PrinterListResult failed;
            failed.errorText = e.what();
            return failed;
        }
    });
    const printer::PrinterListResult listed = co_await listing;
    QList<PrinterDevice> devices;
    if (!listed.ok) {
        logLine(tag(QStringLiteral("listPrinters error: ") + QString::fromStdString(listed.errorText)));
        co_return devices;
    }
    for (size_t i = 0; i < listed.names.size(); ++i) {
        const QString text = QString::fromStdString(listed.names[i]);
        const QString description =
            i < listed.descriptions.size() ? QString::fromStdString(listed.descriptions[i]) : QString();
        devices.append(PrinterDevice{text, text, description == text ? QString() : description});
    }
    logLine(tag(QStringLiteral("Found %1 printers").arg(devices.size())));
    co_return devices;
}

QCoro::Task<QString> askPrinterProblem(std::shared_ptr<PrinterHost> host, QString printerName)
{
    QFuture<QString> asking = QtConcurrent::run([host = std::move(host), name = printerName.toStdString()] {
        try {
            return QString::fromStdString(printer::DescribeProblem(host->printerState(name)));
        } catch (const std::exception&) {
            return QString();
        }
    });
    QString problem = co_await asking;
    co_return problem;
}

} // namespace

PrinterPlatform::PrinterPlatform(std::shared_ptr<PrinterHost> host, std::chrono::milliseconds replyDeadline)
    : state_(std::make_shared<PrinterBridgeState>(std::move(host), replyDeadline))
{
}

namespace {

QCoro::Task<PrintResult> invoiceTo(std::shared_ptr<PrinterBridgeState> state, PrintTarget target, InvoiceData invoice)
{
    logAsked(QStringLiteral("printInvoice"), target);
    // The till opens for a paid invoice, not for an order sent to the kitchen.
    target.kickDrawer = invoice.type != u"order";
    std::function<receipt::PageLayout()> build = [invoice = std::move(invoice), target] {
        return ReceiptBuilder::layoutInvoice(invoice, target.frame());
    };
    return buildAndPrint(std::move(state), std::move(target), std::move(build));
}

QCoro::Task<PrintResult> testPageTo(std::shared_ptr<PrinterBridgeState> state, PrintTarget target, QString displayName)
{
    logAsked(QStringLiteral("printTest"), target);
    std::function<receipt::PageLayout()> build = [displayName = std::move(displayName), target] {
        return ReceiptBuilder::layoutTestPage(displayName, target.frame());
    };
    return buildAndPrint(std::move(state), std::move(target), std::move(build));
}

} // namespace

QCoro::Task<PrintResult> PrinterPlatform::printInvoice(PrinterConfig printer, InvoiceData invoice) const
{
    return invoiceTo(state_, PrintTarget::of(printer), std::move(invoice));
}

QCoro::Task<PrintResult> PrinterPlatform::printTest(PrinterConfig printer, QString displayName) const
{
    return testPageTo(state_, PrintTarget::of(printer), std::move(displayName));
}

QCoro::Task<PrintResult> PrinterPlatform::printAlignment(PrinterConfig printer) const
{
    PrintTarget target = PrintTarget::of(printer);
    logAsked(QStringLiteral("printAlignment"), target);
    std::function<receipt::PageLayout()> build = [head = target.head] {
        return alignmentPage(head.dotsPerLine, head.dpi);
    };
    return buildAndPrint(state_, std::move(target), std::move(build));
}

QCoro::Task<PrintResult> PrinterPlatform::printInvoice(QString printerName, InvoiceData invoice, int paperWidthMm) const
{
    return invoiceTo(state_, PrintTarget::of(std::move(printerName), paperWidthMm), std::move(invoice));
}

QCoro::Task<PrintResult> PrinterPlatform::printTest(QString printerName, QString displayName, int paperWidthMm) const
{
    return testPageTo(state_, PrintTarget::of(std::move(printerName), paperWidthMm), std::move(displayName));
}

QCoro::Task<PrintResult> PrinterPlatform::printPage(QString printerName, receipt::PageLayout page) const
{
    PrintTarget target = PrintTarget::of(std::move(printerName), 80);
    target.head.dpi = kPrintDpi;
    return printLaidOut(state_, std::move(target), std::move(page));
}

QCoro::Task<QList<PrinterDevice>> PrinterPlatform::getDevices() const
{
    return windowsPrinters(state_->host);
}

QCoro::Task<QString> PrinterPlatform::printerProblem(QString printerName) const
{
    return askPrinterProblem(state_->host, std::move(printerName));
}

} // namespace korvel
