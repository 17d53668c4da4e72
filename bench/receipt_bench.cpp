// Times each stage of a receipt print and the whole pipeline, for 58 and 80 mm paper with 5, 20
// and 100 lines. Run with --benchmark_repetitions=N to get medians.
//
//   receipt_bench --write-pdf OUT.pdf [--paper 58|80] [--items N]
// writes the sample receipt as PDF instead, and
//   receipt_bench --rasterise-pdf IN.pdf OUT.raw
// rasterises a PDF once at 203 dpi and writes the raw pixels: the rasteriser comparison script
// times both against other rasterisers' command-line tools.

#include "app/base/log.h"
#include "app/platform/printer_platform.h"
#include "app/platform/raster.h"
#include "app/utils/receipt_builder.h"
#include "tests/fixtures/receipts/sample_receipts.h"

#include <QCoreApplication>
#include <QFile>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstring>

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

void BM_Rasterise(benchmark::State& state)
{
    const QByteArray pdf = ReceiptBuilder::buildPdf(sampleInvoice(itemsOf(state)), paperOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rasterizePdf(pdf, kPrintDpi));
    }
}
BENCHMARK(BM_Rasterise)->Apply(paperAndItems);

void BM_Crop(benchmark::State& state)
{
    const RgbaRaster raster = rasterizePdf(ReceiptBuilder::buildPdf(sampleInvoice(itemsOf(state)), paperOf(state)));
    int rows = 0;
    for (auto _ : state) {
        rows = findContentHeight(raster.pixels(), raster.width(), raster.height());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Crop)->Apply(paperAndItems);

void BM_Bgra(benchmark::State& state)
{
    const RgbaRaster raster = rasterizePdf(ReceiptBuilder::buildPdf(sampleInvoice(itemsOf(state)), paperOf(state)));
    const int rows = findContentHeight(raster.pixels(), raster.width(), raster.height());
    for (auto _ : state) {
        benchmark::DoNotOptimize(toPrinterBgra(raster, rows));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Bgra)->Apply(paperAndItems);

// Everything a print computes before the channel call, in one thread.
void BM_Pipeline(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    for (auto _ : state) {
        const QByteArray pdf = ReceiptBuilder::buildPdf(invoice, paperOf(state));
        const RgbaRaster raster = rasterizePdf(pdf, kPrintDpi);
        const int rows = findContentHeight(raster.pixels(), raster.width(), raster.height());
        benchmark::DoNotOptimize(toPrinterBgra(raster, rows));
    }
}
BENCHMARK(BM_Pipeline)->Apply(paperAndItems);

// A host that prints instantly, so the whole printInvoice is measured: both worker hops, the
// channel call and the reply marshalled back to the loop.
class InstantHost final : public PrinterHost {
public:
    void invoke(std::string, printer::ChannelValue, ReplyCallback onReply, StillWanted) override
    {
        onReply(printer::ChannelReply::success(true));
    }
    printer::PrinterListResult listPrinters() override { return {true, {}, {}}; }
};

void BM_PrintInvoice(benchmark::State& state)
{
    const InvoiceData invoice = sampleInvoice(itemsOf(state));
    const auto previous = PrinterPlatform::installHost(std::make_shared<InstantHost>());
    for (auto _ : state) {
        const PrintResult result =
            QCoro::waitFor(PrinterPlatform::printInvoice(QStringLiteral("Bench"), invoice, paperOf(state)));
        if (!result.success) {
            state.SkipWithError("print failed");
            break;
        }
    }
    PrinterPlatform::installHost(previous);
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
    const RgbaRaster raster = rasterizePdf(input.readAll(), kPrintDpi);
    output.write(reinterpret_cast<const char*>(raster.pixels()), raster.image.sizeInBytes());
    return 0;
}

} // namespace
} // namespace korvel::bench

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
