// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/background_main.h"

#include "app/base/log.h"
#include "app/services/background_service.h"
#include "host/wiring.h"
#include "printer/printer_channel.h"

#include "host/gui_platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {
namespace {

const QString kTag = QStringLiteral("[Background] ");

// A line this long without a newline is no command; it is dropped rather than buffered.
constexpr qsizetype kMaxLineBytes = 1 << 20;

int g_signalPipe[2] = {-1, -1};

extern "C" void onStopOrRestartSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Nothing to do when the pipe is full: a burst of signals acts like one.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// No command input at all (closed, or /dev/null as under a service manager): the end of such
// input says nothing about the controller leaving, so it must not stop the service.
bool hasCommandInput()
{
    struct stat input {};
    if (::fstat(STDIN_FILENO, &input) != 0) {
        return false;
    }
    struct stat null {};
    if (S_ISCHR(input.st_mode) && ::stat("/dev/null", &null) == 0 && input.st_rdev == null.st_rdev) {
        return false;
    }
    return true;
}

QString shortened(const QString& text)
{
    constexpr qsizetype kMax = 80;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

// Commands as JSON lines on standard input, events as JSON lines on standard output, signals
// turned into commands on the event loop.
class StdioServiceChannel : public QObject, public BackgroundServiceChannel {
public:
    StdioServiceChannel() = default;
    ~StdioServiceChannel() override
    {
        for (int& fd : g_signalPipe) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }

    // False (with a diagnostic) when the signals cannot be caught.
    bool setUp()
    {
        // Asked first: with standard input closed, the pipe below would take descriptor 0.
        const bool commandInput = hasCommandInput();
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            logLine(kTag + QStringLiteral("Cannot create the signal pipe: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        signalNotifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        signalNotifier_->setEnabled(false);
        connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals_(); });

        struct sigaction action {};
        action.sa_handler = &onStopOrRestartSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signalNumber : {SIGHUP, SIGTERM, SIGINT}) {
            ::sigaction(signalNumber, &action, nullptr);
        }

        if (commandInput) {
            inputNotifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
            inputNotifier_->setEnabled(false);
            connect(inputNotifier_.get(), &QSocketNotifier::activated, this, [this] { readInput_(); });
        } else {
            logLine(kTag + QStringLiteral("No command input; SIGHUP restarts, SIGTERM stops"));
        }
        return true;
    }

    void listen(const QString& command, CommandHandler handler) override
    {
        handlers_[command] = std::move(handler);
        // Delivery starts on the next turn of the loop, once the service has listened for
        // every command it knows.
        if (!stopped_) {
            signalNotifier_->setEnabled(true);
            if (inputNotifier_) {
                inputNotifier_->setEnabled(true);
            }
        }
    }

    void sendEvent(const QString& event, const Json& data) override
    {
        Json message = Json::object();
        message["event"] = ss(event);
        message["data"] = data;
        const std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

    void stopService() override
    {
        stopped_ = true;
        signalNotifier_->setEnabled(false);
        if (inputNotifier_) {
            inputNotifier_->setEnabled(false);
        }
        QCoreApplication::exit(0);
    }

private:
    void readSignals_()
    {
        char bytes[16];
        ssize_t n = 0;
        while ((n = ::read(g_signalPipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n && !stopped_; ++i) {
                const int signalNumber = bytes[i];
                const bool restart = signalNumber == SIGHUP;
                logLine(kTag + (restart ? QStringLiteral("SIGHUP: restart") : QStringLiteral("Stop signal")));
                dispatch_(restart ? QStringLiteral("restart") : QStringLiteral("stop"), std::nullopt);
            }
        }
    }

    void readInput_()
    {
        char chunk[4096];
        // One read per wake-up: the descriptor said it is readable, so this does not block.
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        }
        if (n <= 0) {
            endOfInput_(n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString());
            return;
        }
        buffer_.append(chunk, n);
        qsizetype newline = -1;
        while (!stopped_ && (newline = buffer_.indexOf('\n')) >= 0) {
            const QByteArray line = buffer_.left(newline);
            buffer_.remove(0, newline + 1);
            if (discarding_) {
                discarding_ = false;
                continue;
            }
            handleLine_(line);
        }
        if (buffer_.size() > kMaxLineBytes) {
            if (!discarding_) {
                logLine(kTag + QStringLiteral("Ignored a line longer than %1 bytes").arg(kMaxLineBytes));
            }
            discarding_ = true;
            buffer_.clear();
        }
    }

    void endOfInput_(const QString& error)
    {
        inputNotifier_->setEnabled(false);
        if (!buffer_.isEmpty() && !discarding_ && !stopped_) {
            handleLine_(buffer_);
        }
        buffer_.clear();
        if (stopped_) {
            return;
        }
        logLine(kTag + (error.isEmpty() ? QStringLiteral("End of input") : QStringLiteral("Input failed: ") + error));
        dispatch_(QStringLiteral("stop"), std::nullopt);
    }

    void handleLine_(QByteArray line)
    {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty()) {
            return;
        }
        Json message;
        try {
            message = Json::parse(line.constData(), line.constData() + line.size());
        } catch (const std::exception& e) {
            logLine(kTag + QStringLiteral("Ignored a line that is not JSON: ") + QString::fromUtf8(e.what()));
            return;
        }
        const auto command = message.is_object() ? message.find("command") : message.end();
        if (command == message.end() || !command->is_string()) {
            logLine(kTag + QStringLiteral("Ignored a line without a command name"));
            return;
        }
        const auto data = message.find("data");
        std::optional<Json> payload;
        if (data != message.end() && !data->is_null()) {
            payload = *data;
        }
        dispatch_(qs(command->get<std::string>()), std::move(payload));
    }

    void dispatch_(const QString& command, std::optional<Json> data)
    {
        const auto handler = handlers_.find(command);
        if (handler == handlers_.end()) {
            logLine(kTag + QStringLiteral("Ignored the unknown command \"%1\"").arg(shortened(command)));
            return;
        }
        // Copied: a handler may listen again or stop the service while it runs.
        const CommandHandler run = handler->second;
        run(std::move(data));
    }

    std::map<QString, CommandHandler> handlers_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    std::unique_ptr<QSocketNotifier> inputNotifier_;
    QByteArray buffer_;
    bool discarding_ = false;
    bool stopped_ = false;
};

} // namespace

int runBackground(int argc, char** argv)
{
    // Standard output carries the events only.
    setLogStream(stderr);
    chooseGuiPlatform(false);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("korvel-print"));

    // The printer channel lives in its process-wide slot until the process exits.
    printer::RegisterPrinterChannel();

    StdioServiceChannel channel;
    if (!channel.setUp()) {
        return 1;
    }

    BackgroundService service(defaultBackgroundDependencies());

    service.backgroundMain_(&channel);
    return app.exec();
}

} // namespace korvel
