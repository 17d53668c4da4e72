// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/render_command.h"

#include "app/base/app_exception.h"
#include "app/base/json_read.h"
#include "app/base/strings.h"
#include "app/models/invoice_data.h"
#include "app/models/printer_config.h"
#include "app/platform/raster.h"
#include "app/platform/receipt_painter.h"
#include "app/utils/pdf_writer.h"
#include "app/utils/receipt_builder.h"
#include "host/gui_platform.h"
#include "printer/escpos_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <optional>

namespace korvel {
namespace {

// Parsed render arguments; an empty output path means that output is not written, and input stays
// empty for a test page.
struct RenderOptions {
    QString input;
    bool testPage = false;
    QString name;
    QString type = QStringLiteral("invoice");
    // Only 58 or 80 get past parsing.
    int paperMm = 80;
    QString png;
    QString pdf;
    QString escpos;
};

// A failure with its exit code and one line of text.
struct RenderError {
    // 2 for bad arguments or input, 1 for failed rendering or writing, as the help text lists.
    int exitCode;
    QString text;
};

// Appends the newline and writes the line as UTF-8.
void printLine(std::FILE* stream, const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stream);
}

std::optional<RenderError> parseOptions(const QStringList& arguments, RenderOptions& options)
{
    // Options and the one positional input may come in any order; a repeated option overwrites the
    // earlier value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        const bool takesValue = arg == u"--type" || arg == u"--paper" || arg == u"--png" || arg == u"--pdf" ||
                                arg == u"--escpos" || arg == u"--name";
        // Checked before the option's branch, so ++i never reads past the end.
        if (takesValue && i + 1 >= arguments.size()) {
            return RenderError{2, arg + QStringLiteral(" needs a value")};
        }
        if (arg == u"--test-page") {
            options.testPage = true;
        } else if (arg == u"--type") {
            options.type = arguments.at(++i);
            if (options.type != u"invoice" && options.type != u"order") {
                return RenderError{2, QStringLiteral("--type must be invoice or order, not ") + options.type};
            }
        } else if (arg == u"--paper") {
            const QString paper = arguments.at(++i);
            if (paper != u"58" && paper != u"80") {
                return RenderError{2, QStringLiteral("--paper must be 58 or 80, not ") + paper};
            }
            options.paperMm = paper.toInt();
        } else if (arg == u"--png") {
            options.png = arguments.at(++i);
        } else if (arg == u"--pdf") {
            options.pdf = arguments.at(++i);
        } else if (arg == u"--escpos") {
            options.escpos = arguments.at(++i);
        } else if (arg == u"--name") {
            options.name = arguments.at(++i);
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return RenderError{2, QStringLiteral("unknown option ") + arg};
        } else if (options.input.isEmpty()) {
            options.input = arg;
        } else {
            return RenderError{2, QStringLiteral("more than one input file: ") + arg};
        }
    }
    // The cross-checks run only after every argument is read, so the order of arguments does not
    // matter.
    if (options.testPage && !options.input.isEmpty()) {
        return RenderError{2, QStringLiteral("--test-page takes no input file")};
    }
    if (!options.testPage && options.input.isEmpty()) {
        return RenderError{2, QStringLiteral("no input file (or --test-page) given")};
    }
    if (!options.testPage && !options.name.isEmpty()) {
        return RenderError{2, QStringLiteral("--name goes with --test-page")};
    }
    // For example, render data/inv.json with no output writes data/inv.png; completeBaseName keeps
    // dots before the last suffix, so a.b.json gives a.b.png, and cleanPath turns ./inv.png into
    // inv.png. A test page with no output writes test-page.png in the current folder.
    if (options.png.isEmpty() && options.pdf.isEmpty() && options.escpos.isEmpty()) {
        // Without any output named, the preview goes next to the input (or into the current folder).
        const QFileInfo input(options.input);
        options.png = options.testPage
                          ? QStringLiteral("test-page.png")
                          : QDir::cleanPath(input.dir().filePath(input.completeBaseName() + QStringLiteral(".png")));
    }
    return std::nullopt;
}

std::optional<RenderError> readInvoice(const RenderOptions& options, InvoiceData& invoice)
{
    QFile file(options.input);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable input counts as bad input, exit code 2.
        return RenderError{2, options.input + QStringLiteral(": cannot read (") + file.errorString() + u')'};
    }
    const QByteArray bytes = file.readAll();
    Json json;
    try {
        json = parseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const Json::parse_error& e) {
        // e.byte is the position the JSON library reports for the syntax error.
        return RenderError{2, options.input + QStringLiteral(": not JSON (syntax error at byte %1)").arg(e.byte)};
    }
    if (!json.is_object()) {
        return RenderError{2, options.input + QStringLiteral(": not a JSON object but ") +
                                  QString::fromUtf8(json.type_name())};
    }
    try {
        // Any exception from the type-specific reader becomes a code-2 error with the file name in
        // front.
        invoice = InvoiceData::fromJson(json, options.type);
    } catch (const std::exception& e) {
        return RenderError{2, options.input + QStringLiteral(": ") + errorText(e)};
    }
    return std::nullopt;
}

std::optional<RenderError> writeFile(const QString& path, const char* data, qint64 size)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    // A short write also counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data, size) != size || !file.commit()) {
        return RenderError{1, path + QStringLiteral(": cannot write (") + file.errorString() + u')'};
    }
    return std::nullopt;
}

std::optional<RenderError> render(const RenderOptions& options, std::FILE* out)
{
    // The PDF is the paper's page; the raster is laid out for the paper's common head, as a
    // printer with the default profile gets it.
    const PrinterProfile head = PrinterProfile::defaultFor(paperWidthForMm(options.paperMm));
    // Built from the default profile's dots per line and dpi, for example 576 dots at 203 dpi for
    // 80 mm as the help text gives; page instead uses the paper width alone.
    const receipt::PageFrame headFrame = receipt::PageFrame::forHead(options.paperMm, head.dotsPerLine, head.dpi);
    receipt::PageLayout page;
    receipt::PageLayout headPage;
    if (options.testPage) {
        page = ReceiptBuilder::layoutTestPage(options.name, options.paperMm);
        headPage = ReceiptBuilder::layoutTestPage(options.name, headFrame);
    } else {
        InvoiceData invoice;
        // A bad input file ends rendering before any output is written.
        if (std::optional<RenderError> error = readInvoice(options, invoice)) {
            return error;
        }
        page = ReceiptBuilder::layoutInvoice(invoice, options.paperMm);
        headPage = ReceiptBuilder::layoutInvoice(invoice, headFrame);
    }
    // The PDF is written before painting, so it stays on disk even when a later PNG or ESC/POS
    // write fails.
    if (!options.pdf.isEmpty()) {
        const QByteArray pdf = receipt::writePdf(page);
        if (std::optional<RenderError> error = writeFile(options.pdf, pdf.constData(), pdf.size())) {
            return error;
        }
        printLine(out, QStringLiteral("Wrote ") + options.pdf);
    }
    // Painting is skipped when only a PDF was asked for.
    if (options.png.isEmpty() && options.escpos.isEmpty()) {
        return std::nullopt;
    }
    // Painted and cropped as a print is, so the files show exactly what would come out.
    PaintedReceipt painted = paintReceipt(headPage, head.dpi);
    const int width = painted.width;
    // Rows are cut to the content height found in the painted BGRA buffer; the PNG and the ESC/POS
    // stream both use this same cropped height.
    const int rows = findContentHeight(painted.bgra.data(), width, painted.rows);
    const printer::ChannelBytes bgra = takeTopRows(std::move(painted), rows);
    // For example " (576×1200 px at 203 dpi)", added to each raster file's Wrote line.
    const QString size = QStringLiteral(" (%1×%2 px at %3 dpi)").arg(width).arg(rows).arg(head.dpi);
    if (!options.png.isEmpty()) {
        const QImage image = bgraImage(bgra, width, rows);
        // A null image and a failed save give the same message, since QImage::save reports no
        // reason.
        if (image.isNull() || !image.save(options.png, "PNG")) {
            return RenderError{1, options.png + QStringLiteral(": cannot write PNG")};
        }
        printLine(out, QStringLiteral("Wrote ") + options.png + size);
    }
    if (!options.escpos.isEmpty()) {
        // The stream is built from the cropped BGRA pixels with the same width and rows as the
        // PNG.
        const std::vector<std::uint8_t> stream = printer::BuildEscPosStream(bgra.data(), width, rows);
        if (std::optional<RenderError> error = writeFile(options.escpos, reinterpret_cast<const char*>(stream.data()),
                                                         static_cast<qint64>(stream.size()))) {
            return error;
        }
        printLine(out, QStringLiteral("Wrote ") + options.escpos + size);
    }
    return std::nullopt;
}

} // namespace

QString renderHelpText()
{
    return QStringLiteral(
        "Usage: korvel-print render FILE.json [--type invoice|order] [--paper 58|80]\n"
        "                           [--png OUT.png] [--pdf OUT.pdf] [--escpos OUT.bin]\n"
        "       korvel-print render --test-page [--name NAME] [--paper 58|80] [outputs as above]\n"
        "\n"
        "Lays out a billing backend's invoice or order JSON (any of its shapes) as the receipt a\n"
        "print would produce, and writes the cropped raster for the paper's common head (384 dots\n"
        "for 58 mm, 576 for 80 mm, 203 dpi) as PNG, the receipt PDF and the ESC/POS raster stream. Defaults: --type "
        "invoice, --paper 80, and FILE.png when no\n"
        "output is named. Exit codes: 0 done, 1 rendering or writing failed, 2 bad arguments or input.\n");
}

int runRenderCommand(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    // --help or -h anywhere in the arguments comes before every other argument and error.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(renderHelpText().toUtf8().constData(), out);
        return 0;
    }
    // Fonts and the image writers want a GUI application object; the caller may not have one.
    std::unique_ptr<QGuiApplication> app;
    // Static, because QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "korvel-print";
    static char* argv[] = {name, nullptr};
    // A caller's existing application is used as it is; otherwise one is made, offscreen unless
    // the user set a platform, and destroyed on return.
    if (QCoreApplication::instance() == nullptr) {
        chooseGuiPlatform(false);
        app = std::make_unique<QGuiApplication>(argc, argv);
    }

    RenderOptions options;
    std::optional<RenderError> error = parseOptions(arguments, options);
    if (!error) {
        // Exceptions escaping rendering become exit code 1; those from reading the invoice were
        // already turned into code 2.
        try {
            error = render(options, out);
        } catch (const std::exception& e) {
            error = RenderError{1, errorText(e)};
        }
    }
    if (error) {
        // Every error goes to the error stream with a fixed prefix; the Wrote lines of successful
        // outputs go to out.
        printLine(err, QStringLiteral("korvel-print render: ") + error->text);
        return error->exitCode;
    }
    return 0;
}

} // namespace korvel
