// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/xvfb.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace korvel::test {

bool Xvfb::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        return false;
    }
    for (int display = 90 + static_cast<int>(QCoreApplication::applicationPid() % 400); display < 1000; display += 7) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) {
            continue;
        }
        process_.start(program, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        if (QTest::qWaitFor([&] { return QFileInfo::exists(socket) || process_.state() != QProcess::Running; },
                            10000) &&
            process_.state() == QProcess::Running) {
            display_ = QStringLiteral(":%1").arg(display);
            return true;
        }
        process_.kill();
        process_.waitForFinished(5000);
    }
    return false;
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
