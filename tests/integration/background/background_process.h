#pragma once

#include "app/base/strings.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace korvel::test {

// The real korvel-print in --background mode with its own settings file, driven over its
// standard input and read back from its standard output (events) and standard error
// (diagnostics). Waiting spins the event loop, so a fake backend in this process keeps
// answering.
class BackgroundProcess {
public:
    BackgroundProcess();
    ~BackgroundProcess();

    // Settings written before start and before "updateSettings"; keys as the service stores them.
    void setSetting(const QString& key, const QVariant& value);
    void setPrinter(const QString& queue);

    void start();
    void sendLine(const QByteArray& line);
    void sendCommand(const char* command, const Json& data = Json());
    void closeInput();
    void signal(int signalNumber);

    // Waits (at most 30 s) until an event with this name after `from` satisfies `match`;
    // returns its index, or -1.
    int waitForEvent(const char* name, const std::function<bool(const Json& data)>& match = {}, size_t from = 0);
    // Waits for the process to end by itself; false if it did not within 30 s.
    bool waitForExit();

    const std::vector<Json>& events() const { return events_; }
    std::vector<Json> eventsNamed(const char* name) const;
    QString diagnostics() const { return QString::fromUtf8(stderr_); }
    int diagnosticCount(const QString& prefix) const;
    QProcess& process() { return process_; }

private:
    void readEvents_();

    QTemporaryDir configHome_;
    QProcess process_;
    QByteArray stdoutBuffer_;
    QByteArray stderr_;
    std::vector<Json> events_;
};

// Whether something accepts connections on 127.0.0.1:port.
bool isListening(quint16 port);

} // namespace korvel::test
