// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/windows/wine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvel::test {
namespace {

// The lock file sits beside this path, with ".lock" appended.
const QString kPrefix = QStringLiteral(KORVEL_WINE_PREFIX);
// The runner exits with this code when wine is missing; acquire turns it into missingTool.
constexpr int kSkipExitCode = 77;

} // namespace

WinePrefix::~WinePrefix()
{
    // lock_ is non-negative only after a successful open; ending the prefix's programs before the
    // close releases the flock.
    if (lock_ >= 0) {
        endAll();
        ::close(lock_);
    }
}

std::string WinePrefix::acquire(bool& missingTool)
{
    missingTool = false;
    // The parent folder must exist so that open can create the lock file.
    QDir().mkpath(QFileInfo(kPrefix).absolutePath());
    lock_ =
        ::open(QFile::encodeName(kPrefix + QStringLiteral(".lock")).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    // LOCK_EX blocks until the other holder lets go; a failed open or lock is reported as text,
    // with missingTool left false.
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        return "cannot lock the wine prefix";
    }
    // The runner without a program only makes the prefix (once; wineboot takes a while).
    const ProcessResult made = run({}, 300);
    if (made.exitCode == kSkipExitCode) {
        missingTool = true;
    }
    // On failure the runner's own output becomes the reason.
    return made.exitCode == 0 ? std::string() : made.output;
}

QString WinePrefix::runner()
{
    return QStringLiteral(KORVEL_WINE_RUNNER);
}

QStringList WinePrefix::leadingArguments()
{
    return {kPrefix};
}

QProcessEnvironment WinePrefix::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every process started with this environment carries this variable, set only after acquire
    // has taken the lock.
    environment.insert(QStringLiteral("KORVEL_WINE_LOCK_HELD"), QStringLiteral("1"));
    return environment;
}

ProcessResult WinePrefix::run(const QStringList& arguments, int timeoutSeconds) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(runner(), leadingArguments() + arguments);
    ProcessResult result;
    // On a timeout or a crash the process is killed and exitCode stays at ProcessResult's default;
    // the output is still collected.
    if (process.waitForFinished(timeoutSeconds * 1000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished(10000);
    }
    result.output = process.readAll().toStdString();
    return result;
}

void WinePrefix::endAll() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), kPrefix);
    QProcess server;
    server.setProcessEnvironment(environment);
    // -k kills the prefix's processes; -w then waits until its wineserver has exited.
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    server.waitForFinished(30000);
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    server.waitForFinished(30000);
}

QString WinePrefix::userFolder() const
{
    const QDir users(kPrefix + QStringLiteral("/drive_c/users"));
    // The first user folder other than Public is used; with none yet, the fallback is named from
    // USER, or root.
    for (const QString& name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name != QStringLiteral("Public")) {
            return users.filePath(name);
        }
    }
    return users.filePath(qEnvironmentVariable("USER", QStringLiteral("root")));
}

QString WinePrefix::settingsFile() const
{
    return userFolder() + QStringLiteral("/AppData/Roaming/Korvel/korvel-print.ini");
}

QString WinePrefix::windowsPath(const QString& unixPath)
{
    QString path = QFileInfo(unixPath).absoluteFilePath();
    // For example /tmp/w/a.bin becomes Z:\tmp\w\a.bin.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + path;
}

} // namespace korvel::test
