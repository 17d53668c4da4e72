// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/xvfb.h"

#include <QStandardPaths>
#include <QTest>

namespace korvel::test {

bool Xvfb::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        return false;
    }
    // The server picks a free display itself and names it on standard output once it takes
    // clients. Choosing a number here raced with other test processes starting a server at the
    // same moment (one of them then talked to the other's display, which went away with it),
    // and a socket file on disk came a moment before the server accepted connections.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(program,
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    QByteArray said;
    const bool ready = QTest::qWaitFor(
        [&] {
            said += process_.readAllStandardOutput();
            return said.contains('\n') || process_.state() != QProcess::Running;
        },
        30000);
    bool isNumber = false;
    const int display = said.trimmed().toInt(&isNumber);
    if (!ready || !isNumber || process_.state() != QProcess::Running) {
        process_.kill();
        process_.waitForFinished(5000);
        return false;
    }
    display_ = QStringLiteral(":%1").arg(display);
    return true;
}

Xvfb::~Xvfb()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

} // namespace korvel::test
