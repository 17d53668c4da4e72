// SPDX-License-Identifier: GPL-3.0-or-later
#include "e2e_support.h"

#include "tests/support/raw_http_client.h"

#include <QColor>

#include <fstream>

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace korvel::test {

namespace fs = std::filesystem;

E2eSpooler& sharedE2eSpooler()
{
    // The private CUPS is built once, on the first call, and every test in the process shares it.
    // A non-empty failure tells tests to skip with that reason.
    static E2eSpooler spooler = [] {
        E2eSpooler s;
        // An empty reason means a private CUPS can be started here.
        s.failure = PrivateCups::unavailableReason();
        if (s.failure.empty()) {
            try {
                s.cups = std::make_unique<PrivateCups>();
                s.captureDevice = s.cups->addCaptureQueue("capture");
                s.cups->addCaptureQueue("disabled", false);
            } catch (const std::exception& e) {
                // A partly built server is dropped, so a non-null cups means both queues were
                // added.
                s.cups.reset();
                s.failure = e.what();
            }
        }
        return s;
    }();
    return spooler;
}

std::string installNodeFixture(const fs::path& source, const fs::path& work, const std::vector<std::string>& files,
                               const std::string& package)
{
    fs::create_directories(work);
    // The lock file serialises test processes that install into the same work directory; closing
    // the descriptor releases the lock.
    const int lock = ::open((work / ".install.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        return "cannot lock " + work.string();
    }
    std::string failure;
    for (const std::string& file : files) {
        // The fixture files are copied on every call, so an edited script is used even when
        // node_modules already exists.
        fs::copy_file(source / file, work / file, fs::copy_options::overwrite_existing);
    }
    // npm ci runs only when the package is missing, as on a first run in a new work directory.
    if (!fs::exists(work / "node_modules" / package / "package.json")) {
        // No install scripts: nothing here needs native code, and no browser is ever fetched.
        const ProcessResult r = RunProcess(
            {"npm", "ci", "--prefix", work.string(), "--ignore-scripts", "--no-audit", "--no-fund", "--omit=optional"},
            300);
        if (r.exitCode != 0) {
            failure = "npm ci failed: " + r.output;
        }
    }
    ::close(lock);
    return failure;
}

std::string installEscPosDecoder()
{
    return installNodeFixture(KORVEL_NPOS_FIXTURE_DIR, KORVEL_NPOS_WORK_DIR,
                              {"package.json", "package-lock.json", "decode.js"}, "npos");
}

Json decodeEscPos(const fs::path& stream)
{
    // A non-zero exit throws with the decoder's output; otherwise that output is parsed as JSON.
    const ProcessResult r =
        RunProcess({"node", (fs::path(KORVEL_NPOS_WORK_DIR) / "decode.js").string(), stream.string()}, 120);
    if (r.exitCode != 0) {
        throw std::runtime_error("npos decoder failed: " + r.output);
    }
    return Json::parse(r.output);
}

// Turns the image into rows of '#' (dark) and '.' (light). Each row is paddedWidth long: columns
// past the image width stay '.', and pixels past paddedWidth are dropped.
std::vector<std::string> thresholdRows(const QImage& image, int paddedWidth)
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        std::string row(static_cast<size_t>(paddedWidth), '.');
        for (int x = 0; x < image.width() && x < paddedWidth; ++x) {
            const QRgb p = image.pixel(x, y);
            // The printer path's own threshold on the grey mean.
            if ((qRed(p) + qGreen(p) + qBlue(p)) / 3 < 180) {
                row[static_cast<size_t>(x)] = '#';
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ProcessResult runKorvelPrint(const QStringList& arguments, int timeoutSeconds)
{
    // The built executable comes first as argv[0], followed by the given arguments in order.
    std::vector<std::string> argv{KORVEL_PRINT_EXECUTABLE};
    for (const QString& a : arguments) {
        argv.push_back(a.toStdString());
    }
    return RunProcess(argv, timeoutSeconds);
}

QByteArray fetchRecord(quint16 backendPort, const char* token, const QByteArray& path)
{
    // The token is sent as a bearer credential. Anything other than 200 throws, so a missing
    // record stops the test at once.
    const auto reply = request(backendPort, "GET", path, {}, {QByteArray("Authorization: Bearer ") + token});
    if (!reply || reply->status != 200) {
        throw std::runtime_error("the backend did not serve " + path.toStdString());
    }
    return reply->body;
}

} // namespace korvel::test
