// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/render_command.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace korvel {
namespace {

// Deleter for the unique_ptr in render, so both temporary streams are closed on every return path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Runs the command with its output and errors captured.
struct CommandRun {
    // Stays at -1 until runRenderCommand returns, so an unset result never matches the 0, 1 or 2
    // the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Rewinds first because the command leaves the position after its last write; rewind also flushes
// anything still buffered. Reads 512-byte chunks until fread returns 0 and decodes them as UTF-8,
// so the "×" in the size line compares as one character.
QString readAll(std::FILE* f)
{
    std::rewind(f);
    QByteArray bytes;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return QString::fromUtf8(bytes);
}

// Both streams are anonymous temporary files that are removed on close. They are read only after
// the command returns, so everything it wrote is in them.
CommandRun render(const QStringList& arguments)
{
    std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
    std::unique_ptr<std::FILE, FileCloser> err(std::tmpfile());
    CommandRun run;
    run.exitCode = runRenderCommand(arguments, out.get(), err.get());
    run.out = readAll(out.get());
    run.err = readAll(err.get());
    return run;
}

// Each test gets a fresh temporary directory, which is removed along with the fixture.
class RenderCommandTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A failed open is a non-fatal failure and the path is still returned, so later steps report
    // their own errors. fileName() gives the full path inside the temporary directory.
    QString write(const char* name, const QByteArray& content) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    // Returns an empty array when the file cannot be opened, so the prefix checks below fail
    // instead of the test stopping.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The price is a string while qty and the totals are numbers, and the date carries a UTC offset.
// Every test that needs a valid input reuses this one document.
const QByteArray kInvoice = R"({"data": {"invoice_number": "INV-7", "date": "2025-03-04T10:30:00+05:30",
  "vendor": {"business_name": "Green Leaf Cafe"}, "customer_name": "Asha",
  "items": [{"name": "Masala Chai", "qty": 2, "price": "12.5", "total": 25}],
  "sub_total": 25, "grand_total": 25}})";

// One run writes all three outputs, and stdout gets exactly one line per output written.
TEST_F(RenderCommandTest, WritesPngPdfAndEscPos)
{
    const QString input = write("invoice.json", kInvoice);
    const CommandRun run = render({input, QStringLiteral("--paper"), QStringLiteral("58"), QStringLiteral("--type"),
                                   QStringLiteral("order"), QStringLiteral("--png"), path("r.png"),
                                   QStringLiteral("--pdf"), path("r.pdf"), QStringLiteral("--escpos"), path("r.bin")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 3);

    const QImage png(path("r.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), 384); // the common 58 mm head, not the paper
    EXPECT_GT(png.height(), 100);
    EXPECT_LT(png.height(), 1000); // cropped, not the 4795-row page
    // The reported size uses the real cropped height, so the line must match the file on disk.
    EXPECT_TRUE(run.out.contains(QStringLiteral("384×%1 px at 203 dpi").arg(png.height())));

    EXPECT_TRUE(read(path("r.pdf")).startsWith("%PDF-"));
    const QByteArray escpos = read(path("r.bin"));
    // Only the fixed leading and trailing byte sequences are checked, not the raster between them.
    EXPECT_TRUE(escpos.startsWith(QByteArray("\x1B\x40\x1D\x76\x30", 5)));
    EXPECT_TRUE(escpos.endsWith(QByteArray("\x1D\x56\x41\x00", 4)));
}

// With no output option, the PNG goes next to the input with the same base name. With no --paper
// it is 576 pixels wide, against 384 for 58 mm.
TEST_F(RenderCommandTest, DefaultsToAPngBesideTheInput)
{
    const QString input = write("order-15.json", kInvoice);
    const CommandRun run = render({input});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(QImage(path("order-15.png")).width(), 576);
}

// --test-page needs no input file. --name supplies the shop name that is printed on the page.
TEST_F(RenderCommandTest, TestPage)
{
    const CommandRun run = render({QStringLiteral("--test-page"), QStringLiteral("--name"),
                                   QStringLiteral("Corner Shop"), QStringLiteral("--png"), path("t.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(QImage(path("t.png")).width(), 576);
}

// Every case must exit with 2, write exactly one stderr line that starts with the program prefix,
// and leave stdout empty. deep.json nests 100000 arrays and huge.json holds a number outside the
// double range, yet both count as not JSON. For items.json only the file-name prefix is checked.
TEST_F(RenderCommandTest, BadInputOrArgumentsGiveOneLineAndExitCodeTwo)
{
    const QString notJson = write("bad.json", "{\"items\": [1, 2");
    const QString array = write("array.json", "[1, 2]");
    const QString text = write("text.json", "\"INV-7\"");
    const QString wrongItems = write("items.json", R"({"items": {"name": "x"}})");
    const QString good = write("good.json", kInvoice);
    const QString deep = write("deep.json", QByteArray(100000, '[') + QByteArray(100000, ']'));
    const QString huge = write("huge.json", R"({"total": 1e999})");
    const std::pair<QStringList, const char*> cases[] = {
        {{notJson}, "bad.json: not JSON"},
        {{deep}, "deep.json: not JSON (syntax error at byte 65)"},
        {{huge}, "huge.json: not JSON"},
        {{array}, "array.json: not a JSON object but array"},
        {{text}, "text.json: not a JSON object but string"},
        {{wrongItems}, "items.json: "},
        {{path("missing.json")}, "missing.json: cannot read"},
        {{good, QStringLiteral("--paper"), QStringLiteral("70")}, "--paper must be 58 or 80, not 70"},
        {{good, QStringLiteral("--type"), QStringLiteral("receipt")}, "--type must be invoice or order"},
        {{good, QStringLiteral("--png")}, "--png needs a value"},
        {{good, QStringLiteral("--colour")}, "unknown option --colour"},
        {{}, "no input file"},
        {{QStringLiteral("--test-page"), good}, "--test-page takes no input file"},
    };
    // All cases share one directory. missing.json is never written, so reading it fails.
    for (const auto& [arguments, message] : cases) {
        const CommandRun run = render(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("korvel-print render: "))) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(message))) << qPrintable(run.err);
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << qPrintable(run.err);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// The input and arguments are valid and the parent directories do not exist, so the failure comes
// only at writing and gives exit code 1 rather than 2.
TEST_F(RenderCommandTest, UnwritableOutputExitsWithOne)
{
    const QString input = write("invoice.json", kInvoice);
    const CommandRun run = render({input, QStringLiteral("--pdf"), path("no/such/dir/r.pdf")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot write")));
}

} // namespace
} // namespace korvel
