// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/background_input.h"

#include "app/base/log.h"
#include "host/json_line_channel.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstring>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {
namespace {

const QString kTag = QStringLiteral("[Background] ");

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

// Standard input watched by the event loop; SIGHUP, SIGTERM and SIGINT through a self-pipe.
class PosixInput : public BackgroundInput {
public:
    explicit PosixInput(JsonLineChannel& channel)
        : channel_(channel)
    {
    }

    ~PosixInput() override
    {
        for (int& fd : g_signalPipe) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }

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
        QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, &channel_, [this] { readSignals_(); });

        struct sigaction action {};
        action.sa_handler = &onStopOrRestartSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signalNumber : {SIGHUP, SIGTERM, SIGINT}) {
            ::sigaction(signalNumber, &action, nullptr);
        }

        if (commandInput) {
            inputNotifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
            QObject::connect(inputNotifier_.get(), &QSocketNotifier::activated, &channel_, [this] { readInput_(); });
        } else {
            logLine(kTag + QStringLiteral("No command input; SIGHUP restarts, SIGTERM stops"));
        }
        return true;
    }

private:
    void readSignals_()
    {
        char bytes[16];
        ssize_t n = 0;
        while ((n = ::read(g_signalPipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == SIGHUP) {
                    channel_.request(QStringLiteral("restart"), QStringLiteral("SIGHUP: restart"));
                } else {
                    channel_.request(QStringLiteral("stop"), QStringLiteral("Stop signal"));
                }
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
            inputNotifier_->setEnabled(false);
            channel_.endOfInput(n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString());
            return;
        }
        channel_.feed(chunk, n);
    }

    JsonLineChannel& channel_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    std::unique_ptr<QSocketNotifier> inputNotifier_;
};

} // namespace

std::unique_ptr<BackgroundInput> BackgroundInput::start(JsonLineChannel& channel)
{
    auto input = std::make_unique<PosixInput>(channel);
    if (!input->setUp()) {
        return nullptr;
    }
    return input;
}

} // namespace korvel
