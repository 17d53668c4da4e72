// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

namespace korvel::test {

// A private X server (Xvfb) on a display number nobody uses, stopped when the object goes.
class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // False when Xvfb is not installed or would not start.
    bool start();
    // ":N" once started.
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

} // namespace korvel::test
