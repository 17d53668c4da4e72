// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/archive_check.h"
#include "app/update/archive_download.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace korvel {
namespace {

// isSafeEntryName rejects ".." only as a whole path segment, with "/" or "\\" as separator, so
// "a..b" and "..data" pass but "data/.." fails. Absolute paths, a leading backslash, drive letters
// (even the drive-relative "C:evil.exe") and the empty name are all rejected. A trailing slash
// alone, as in "data/", is allowed.
TEST(ArchiveEntryNames, OnlyRelativePathsInsideTheFolder)
{
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"korvel-print.exe", true},
        {"data/app.so", true},
        {"data/", true},
        {"a..b/c", true},
        {"..data/x", true},
        {"../evil.exe", false},
        {"data/../../evil.exe", false},
        {"data/..", false},
        {"..", false},
        {"..\\evil.exe", false},
        {"data\\..\\..\\evil.exe", false},
        {"/etc/passwd", false},
        {"\\Windows\\evil.exe", false},
        {"C:\\Windows\\evil.exe", false},
        {"C:evil.exe", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
    }
}

TEST(DownloadUrls, HttpsOrLoopbackHttpOnly)
{
    struct Case {
        const char* url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://updates.example.com/korvel.zip", true},
        {"HTTPS://updates.example.com/korvel.zip", true},
        {"http://127.0.0.1:8080/korvel.zip", true},
        {"http://127.8.9.10/korvel.zip", true},
        {"http://localhost/korvel.zip", true},
        {"http://[::1]:9000/korvel.zip", true},
        {"http://updates.example.com/korvel.zip", false},
        {"http://192.168.1.20/korvel.zip", false},
        {"http://127.0.0.1.example.com/korvel.zip", false},
        {"ftp://updates.example.com/korvel.zip", false},
        {"file:///tmp/korvel.zip", false},
        {"korvel.zip", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Each string goes through QUrl parsing first, so the check sees QUrl's scheme and host
        // rather than raw text.
        EXPECT_EQ(ArchiveDownload::isTrustedUrl(QUrl(QString::fromUtf8(c.url))), c.trusted) << c.url;
    }
}

} // namespace
} // namespace korvel
