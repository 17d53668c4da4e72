// SPDX-License-Identifier: GPL-3.0-or-later
// Times each stage of a receipt print and the whole pipeline, for 58 and 80 mm paper with 5, 20
// and 100 lines, with the earlier path through a PDF rasterised by Qt PDF beside it. Run with --benchmark_repetitions=N
// to get medians.
//
//   receipt_bench --write-pdf OUT.pdf [--paper 58|80] [--items N]
// writes the sample receipt as PDF instead, and
//   receipt_bench --rasterise-pdf IN.pdf OUT.raw
// rasterises a PDF once at 203 dpi and writes the raw pixels: the rasteriser comparison script
// times both against other rasterisers' command-line tools.

#include "app/base/log.h"
#include "app/platform/printer_platform.h"
#include "app/platform/raster.h"
#include "app/platform/receipt_painter.h"
#include "app/utils/receipt_builder.h"
#include "tests/fixtures/pdf_raster/pdf_raster.h"
#include "tests/fixtures/receipts/sample_receipts.h"

#include <QFile>
#include <QGuiApplication>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace korvel::bench {
namespace {

using fixtures::sampleInvoice;

void paperAndItems(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mm", "items"});
    for (const int mm : {58, 80}) {
        for (const int items : {5, 20, 100}) {
            b->Args({mm, items});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

int paperOf(const benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}
int itemsOf(const benchmark::State& state)
{
    return static_cast<int>(state.range(1));
}

void BM_BuildPdf(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReceiptBuilder::buildPdf(invoice, paperOf(state)));
    }
}
BENCHMARK(BM_BuildPdf)->Apply(paperAndItems);

void BM_Layout(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReceiptBuilder::layoutInvoice(invoice, paperOf(state)));
    }
}
BENCHMARK(BM_Layout)->Apply(paperAndItems);

void BM_Paint(benchmark::State& state)
{
    const receipt::PageLayout page = ReceiptBuilder::layoutInvoice(sampleInvoice(itemsOf(state)), paperOf(state));
    int rows = 0;
    for (auto _ : state) {
        const PaintedReceipt painted = paintReceipt(page, kPrintDpi);
        rows = painted.rows;
        benchmark::DoNotOptimize(painted.bgra.data());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Paint)->Apply(paperAndItems);

void BM_Crop(benchmark::State& state)
{
    const PaintedReceipt painted =
        paintReceipt(ReceiptBuilder::layoutInvoice(sampleInvoice(itemsOf(state)), paperOf(state)), kPrintDpi);
    int rows = 0;
    for (auto _ : state) {
        rows = findContentHeight(painted.bgra.data(), painted.width, painted.rows);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Crop)->Apply(paperAndItems);

// Everything a print computes before the channel call, in one thread: InvoiceData to the BGRA
// bytes the printer gets.
void BM_Pipeline(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    for (auto _ : state) {
        PaintedReceipt painted = paintReceipt(ReceiptBuilder::layoutInvoice(invoice, paperOf(state)), kPrintDpi);
        const int rows = findContentHeight(painted.bgra.data(), painted.width, painted.rows);
        benchmark::DoNotOptimize(takeTopRows(std::move(painted), rows));
    }
}
BENCHMARK(BM_Pipeline)->Apply(paperAndItems);

// The earlier path to the same bytes: the PDF rasterised by Qt PDF, cropped and converted.
void BM_PipelineViaPdf(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    for (auto _ : state) {
        const QImage page = fixtures::rasterizePdf(ReceiptBuilder::buildPdf(invoice, paperOf(state)), kPrintDpi);
        const int rows = findContentHeight(page.constBits(), page.width(), page.height());
        benchmark::DoNotOptimize(fixtures::pdfRasterToBgra(page, rows));
    }
}
BENCHMARK(BM_PipelineViaPdf)->Apply(paperAndItems);

// A host that prints instantly, so the whole printInvoice is measured: both worker hops, the
// channel call and the reply marshalled back to the loop.
class InstantHost final : public PrinterHost {
public:
    void invoke(std::string, printer::ChannelValue, ReplyCallback onReply, StillWanted) override
    {
        onReply(printer::ChannelReply::success(true));
    }
    printer::PrinterListResult listPrinters() override { return {true, {}, {}}; }
    printer::PrinterState printerState(const std::string&) override { return {}; }
};

void BM_PrintInvoice(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    const PrinterPlatform printers(std::make_shared<InstantHost>());
    for (auto _ : state) {
        const PrintResult result =
            QCoro::waitFor(printers.printInvoice(QStringLiteral("Bench"), invoice, paperOf(state)));
        if (!result.success) {
            state.SkipWithError("print failed");
            break;
        }
    }
}
BENCHMARK(BM_PrintInvoice)->Apply(paperAndItems);

int writeSamplePdf(int argc, char** argv)
{
    QString out;
    int paper = 80;
    int items = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--write-pdf") == 0) {
            out = QString::fromLocal8Bit(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--paper") == 0) {
            paper = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--items") == 0) {
            items = std::atoi(argv[i + 1]);
        }
    }
    QFile file(out);
    if (out.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    file.write(ReceiptBuilder::buildPdf(sampleInvoice(items), paper));
    return 0;
}

int rasteriseOnce(const char* in, const char* out)
{
    QFile input(QString::fromLocal8Bit(in));
    QFile output(QString::fromLocal8Bit(out));
    if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot open %s or %s\n", in, out);
        return 1;
    }
    const QImage raster = fixtures::rasterizePdf(input.readAll(), kPrintDpi);
    output.write(reinterpret_cast<const char*>(raster.constBits()), raster.sizeInBytes());
    return 0;
}

// The console table, followed by how many times longer the earlier path through a PDF took than
// painting, for each paper and length: the figure a change of renderer is judged by.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (single || run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, viaPdf] : times_) {
            const std::string prefix = "BM_PipelineViaPdf/";
            if (name.rfind(prefix, 0) != 0) {
                continue;
            }
            const std::string args = name.substr(prefix.size());
            const auto painted = times_.find("BM_Pipeline/" + args);
            if (painted != times_.end() && painted->second > 0) {
                std::printf("InvoiceData to BGRA, %s: painted %.2f ms, via PDF %.2f ms, %.1f times faster\n",
                            args.c_str(), painted->second, viaPdf, viaPdf / painted->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace
} // namespace korvel::bench

int main(int argc, char** argv)
{
    // Painting needs Qt's fonts, which come with a GUI application.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-pdf") == 0) {
            return korvel::bench::writeSamplePdf(argc, argv);
        }
        if (std::strcmp(argv[i], "--rasterise-pdf") == 0 && i + 2 < argc) {
            return korvel::bench::rasteriseOnce(argv[i + 1], argv[i + 2]);
        }
    }
    // Log lines of the print benchmark would drown the table.
    korvel::setLogSink([](const QString&, void*) {}, nullptr);
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        console = console && std::strncmp(argv[i], "--benchmark_format=", 19) != 0;
    }
    benchmark::Initialize(&argc, argv);
    if (console) {
        korvel::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
