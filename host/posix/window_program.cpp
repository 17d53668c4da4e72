// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/window_start.h"

#include "app/base/log.h"

#include <QString>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace korvel {
namespace {

// The folder of this program as the kernel knows it; argv[0] is whatever the starter chose.
std::string ownFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

int startWindow(int /*argc*/, char** argv, bool /*hidden*/)
{
    const std::string window = ownFolder() + KORVEL_WINDOW_PROGRAM;
    execv(window.c_str(), argv);
    logLine(QStringLiteral("[Window] Could not start the window program %1: %2")
                .arg(QString::fromLocal8Bit(window.c_str()), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}

} // namespace korvel
