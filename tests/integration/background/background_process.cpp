/*
 * Runs the korvel-print executable in --background mode as a child QProcess whose XDG config home
 * is a temporary directory, so each instance has its own settings file. Settings are written into
 * that directory before start, and each command is sent as one JSON line on standard input.
 * Standard output is split into lines and parsed into events as it arrives, while standard error
 * accumulates as diagnostics. Both are read only while the Qt event loop runs, which waitForEvent
 * and waitForExit do through QTest::qWaitFor. The destructor kills a child that is still running
 * and fails the test on sanitizer or thread-destruction reports.
 */
#include "background_process.h"

#include "app/models/printer_config.h"

#include <QSettings>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace korvel::test {
namespace {

// One deadline shared by start, writes, waits and the final kill.
constexpr int kDeadlineMs = 30000;

} // namespace

BackgroundProcess::BackgroundProcess()
{
    process_.setProgram(QStringLiteral(KORVEL_PRINT_EXECUTABLE));
    process_.setArguments({QStringLiteral("--background")});
    // These handlers run only while an event loop is spinning.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readEvents_(); });
    QObject::connect(&process_, &QProcess::readyReadStandardError,
                     [this] { stderr_ += process_.readAllStandardError(); });
}

BackgroundProcess::~BackgroundProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        // The child is killed rather than asked to stop, so tear-down does not depend on it
        // answering.
        process_.kill();
        process_.waitForFinished(kDeadlineMs);
    }
    // Under the sanitizers the child reports its faults here; such a run must not pass.
    stderr_ += process_.readAllStandardError();
    for (const char* fault : {"runtime error:", "AddressSanitizer", "QThread: Destroyed"}) {
        // An EXPECT in the destructor still marks the owning test as failed.
        EXPECT_EQ(stderr_.indexOf(fault), -1) << qPrintable(diagnostics());
    }
}

void BackgroundProcess::setSetting(const QString& key, const QVariant& value)
{
    // This path under configHome_ is the same file the child reads, because start sets
    // XDG_CONFIG_HOME to configHome_.
    QSettings settings(configHome_.filePath(QStringLiteral("Korvel/korvel-print.ini")), QSettings::IniFormat);
    settings.setValue(key, value);
    // Written to disk now, so the child sees the change the next time it reads settings; the
    // status is checked only after the write.
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

void BackgroundProcess::setPrinter(const QString& queue)
{
    PrinterConfig printer;
    printer.name = queue;
    printer.address = queue;
    // The queue name serves as both the name and the address, with an 80 mm paper width.
    printer.type = PrinterType::windowsPrinter;
    printer.paperWidth = PaperWidth::mm80;
    setSetting(QStringLiteral("printer_config"), printer.toJsonString());
}

void BackgroundProcess::start()
{
    // Taken now: fixtures set up after construction (a private spooler) point the child at
    // themselves through the environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each instance gets its own config directory, so tests never share settings.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_.path());
    // No Secret Service for the child: a clear-text token from the file is all it gets.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process_.setProcessEnvironment(environment);
    process_.start();
    ASSERT_TRUE(process_.waitForStarted(kDeadlineMs)) << qPrintable(process_.errorString());
}

void BackgroundProcess::sendLine(const QByteArray& line)
{
    // The newline ends the command; the child reads its input line by line.
    process_.write(line + '\n');
    process_.waitForBytesWritten(kDeadlineMs);
}

void BackgroundProcess::sendCommand(const char* command, const Json& data)
{
    Json message = Json::object();
    message["command"] = command;
    // Null data leaves out the "data" key entirely, as "restart" and "stop" are sent.
    if (!data.is_null()) {
        message["data"] = data;
    }
    sendLine(QByteArray::fromStdString(message.dump()));
}

void BackgroundProcess::closeInput() { process_.closeWriteChannel(); }

void BackgroundProcess::signal(int signalNumber) { ::kill(static_cast<pid_t>(process_.processId()), signalNumber); }

void BackgroundProcess::readEvents_()
{
    stdoutBuffer_ += process_.readAllStandardOutput();
    qsizetype newline = -1;
    // An incomplete last line stays in the buffer until its newline arrives. With the buffer
    // {"a":1}\n{"b", one event is taken and {"b is kept.
    while ((newline = stdoutBuffer_.indexOf('\n')) >= 0) {
        const QByteArray line = stdoutBuffer_.left(newline);
        stdoutBuffer_.remove(0, newline + 1);
        // Anything on standard output that is not an event is a fault of its own.
        Json event = Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
        EXPECT_TRUE(event.is_object() && event.contains("event") && event.contains("data"))
            << "not an event line: " << line.constData();
        // A malformed line is stored too, so event indices keep following the output lines.
        events_.push_back(std::move(event));
    }
}

int BackgroundProcess::waitForEvent(const char* name, const std::function<bool(const Json&)>& match, size_t from)
{
    int found = -1;
    // Returns true as soon as a match is found or the child has ended, so a dead child ends the
    // wait early.
    const auto look = [&] {
        for (size_t i = from; i < events_.size(); ++i) {
            const Json& event = events_[i];
            // With no `match`, any event of this name counts.
            if (event.value("event", "") == name && (!match || match(event["data"]))) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return process_.state() == QProcess::NotRunning;
    };
    (void)QTest::qWaitFor(look, kDeadlineMs);
    // Once the child has ended, its last lines may not have been read yet, so they are read and
    // searched once more.
    if (found < 0 && process_.state() == QProcess::NotRunning) {
        // Its last lines may still wait in the pipe.
        readEvents_();
        look();
    }
    return found;
}

bool BackgroundProcess::waitForExit()
{
    (void)QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; }, kDeadlineMs);
    // Collects output written up to the exit.
    readEvents_();
    stderr_ += process_.readAllStandardError();
    return process_.state() == QProcess::NotRunning;
}

std::vector<Json> BackgroundProcess::eventsNamed(const char* name) const
{
    std::vector<Json> result;
    for (const Json& event : events_) {
        if (event.value("event", "") == name) {
            result.push_back(event["data"]);
        }
    }
    return result;
}

int BackgroundProcess::diagnosticCount(const QString& prefix) const
{
    int count = 0;
    for (const QString& line : diagnostics().split(u'\n')) {
        // Counts only lines that begin with the prefix. For example, "[Background] Ignored" counts
        // every ignored-line diagnostic.
        count += line.startsWith(prefix) ? 1 : 0;
    }
    return count;
}

bool isListening(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Waits up to 5 s for the connection; the connection is then aborted without a graceful close.
    const bool connected = socket.waitForConnected(5000);
    socket.abort();
    return connected;
}

} // namespace korvel::test
