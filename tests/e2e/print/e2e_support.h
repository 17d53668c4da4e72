// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"
#include "tests/fixtures/cups/private_cups.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

// One private spooler for the whole test program: "capture" writes each job's bytes to a file,
// "disabled" is stopped and refuses jobs. Null with `failure` set when it could not start.
struct E2eSpooler {
    std::unique_ptr<PrivateCups> cups;
    std::filesystem::path captureDevice;
    std::string failure;
};
E2eSpooler& sharedE2eSpooler();

// Copies `files` (package.json, package-lock.json and scripts) from source to work and runs
// `npm ci` there unless node_modules/<package> is already in place. Test processes started side
// by side take turns through a lock file. Empty on success, else why not.
std::string installNodeFixture(const std::filesystem::path& source, const std::filesystem::path& work,
                               const std::vector<std::string>& files, const std::string& package);

// npos from the fixture's lock file, installed once per build tree; empty on success, else why not.
std::string installEscPosDecoder();
// What npos read from an ESC/POS stream: {"error", "commands", "rasters": [{width, height, rows}], "others"}.
Json decodeEscPos(const std::filesystem::path& stream);

// The image as the printer's threshold sees it, one text row per pixel row ('#' printed, '.' not),
// each row padded with '.' to `paddedWidth`.
std::vector<std::string> thresholdRows(const QImage& image, int paddedWidth);

// Runs korvel-print with these arguments; exit code and everything it wrote.
ProcessResult runKorvelPrint(const QStringList& arguments, int timeoutSeconds = 120);

// The record exactly as the backend serves it, fetched with the token.
QByteArray fetchRecord(quint16 backendPort, const char* token, const QByteArray& path);

} // namespace korvel::test
