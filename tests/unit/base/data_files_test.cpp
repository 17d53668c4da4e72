// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/data_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvel {
namespace {

const QString kIcon = QStringLiteral("assets/tray_icon.ico");
// Relative to the executable's folder: usr/bin plus ../share/korvel-print gives
// usr/share/korvel-print.
const QString kFromBin = QStringLiteral("../share/korvel-print");

// Creates an empty file and its parent folders. An ASSERT here only returns from this helper, not
// from the test.
void touch(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(DataFiles, FoundInTheInstalledDataFolderThenBesideTheExecutable)
{
    struct Case {
        const char* name;
        bool installed;
        bool beside;
        const char* expected; // relative to the temporary root
    };
    // The installed folder is checked first and wins when both copies exist. When neither exists,
    // the installed path is still returned, so callers get a path to report instead of an empty
    // string.
    const Case cases[] = {
        {"installed only (a package)", true, false, "usr/share/korvel-print/assets/tray_icon.ico"},
        {"beside only (a build tree)", false, true, "usr/bin/assets/tray_icon.ico"},
        {"both: the installed one wins", true, true, "usr/share/korvel-print/assets/tray_icon.ico"},
        {"neither: where it should have been", false, false, "usr/share/korvel-print/assets/tray_icon.ico"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh root, so no file is left over from the case before.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        QDir().mkpath(bin);
        if (c.installed) {
            touch(root.filePath(QStringLiteral("usr/share/korvel-print/") + kIcon));
        }
        if (c.beside) {
            touch(root.filePath(QStringLiteral("usr/bin/") + kIcon));
        }
        EXPECT_EQ(dataFilePath(bin, kFromBin, kIcon), root.filePath(QString::fromUtf8(c.expected))) << c.name;
    }
}

TEST(DataFiles, BesideTheExecutableWhenThatIsTheDataFolder)
{
    // The Windows layout: no separate data folder.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    touch(root.filePath(kIcon));
    // With an empty relative folder the data folder is the executable's own folder. A missing file
    // still yields the path where it would be.
    EXPECT_EQ(dataFilePath(root.path(), QString(), kIcon), root.filePath(kIcon));
    const QString missing = QStringLiteral("assets/missing.ico");
    EXPECT_EQ(dataFilePath(root.path(), QString(), missing), root.filePath(missing));
}

} // namespace
} // namespace korvel
