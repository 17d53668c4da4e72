// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/services/posix/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Returns an empty array for a missing file, so a check can compare against an entry that is not
// there.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open ends only this helper through ASSERT_TRUE; the test itself carries on.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// desktop-file-validate's complaints about the entry; "" when it has none or is not installed.
QString validatorComplaints(const QString& path)
{
    // When the validator is not installed, this returns an empty string, which equals the expected
    // "no complaints", so the check passes without running.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        return {};
    }
    QProcess process;
    // Merges the two output channels so complaints written to stderr are read too. It waits at
    // most 10 seconds for the process to finish.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {path});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAll());
}

class XdgAutostartTest : public ::testing::Test {
protected:
    // Every path used lives inside this temporary home, so the autostart folder is absent at the
    // start of each test.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString dir() const { return home.filePath(QStringLiteral("config/autostart")); }

    QTemporaryDir home;
};

TEST_F(XdgAutostartTest, OnWritesAValidEntryThatStartsHiddenOffRemovesIt)
{
    XdgAutostart autostart(dir(), QStringLiteral("/usr/bin/korvel-print"));
    // Before any setEnabled call the entry file does not exist, so it reads as off.
    EXPECT_FALSE(autostart.isEnabled());
    // The folder does not exist yet: turning on makes it.
    autostart.setEnabled(true);
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(autostart.entryPath(), dir() + QStringLiteral("/korvel-print.desktop"));
    const QByteArray text = readFile(autostart.entryPath());
    // The Exec line must hold the executable followed by --hidden, on a line of its own. On
    // failure the file's text is printed.
    EXPECT_TRUE(text.contains("\nExec=/usr/bin/korvel-print --hidden\n")) << text.constData();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.constData();
    EXPECT_EQ(validatorComplaints(autostart.entryPath()), QString());

    // A second enable must write exactly the same bytes, not a second or changed entry.
    autostart.setEnabled(true); // again: still one valid entry
    EXPECT_EQ(readFile(autostart.entryPath()), text);

    autostart.setEnabled(false);
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_FALSE(QFile::exists(autostart.entryPath()));
    autostart.setEnabled(false); // nothing to remove is no failure
    EXPECT_FALSE(autostart.isEnabled());
}

// Each case starts from the written entry with its X-GNOME-Autostart-enabled=true line removed,
// appends one extra text, and checks what isEnabled makes of it.
TEST_F(XdgAutostartTest, TheDesktopsOwnOffSwitchesCountAsOff)
{
    XdgAutostart autostart(dir(), QStringLiteral("/usr/bin/korvel-print"));
    autostart.setEnabled(true);
    const QByteArray entry = readFile(autostart.entryPath());
    const struct {
        QByteArray extra;
        bool enabled;
    } cases[] = {
        {"Hidden=true\n", false},
        {"Hidden=false\n", true},
        {"X-GNOME-Autostart-enabled=false\n", false},
        // A key of another group says nothing about the entry.
        {"[Desktop Action other]\nHidden=true\n", true},
    };
    for (const auto& c : cases) {
        QByteArray text = entry;
        // Removing the true line leaves an appended false line as the only value of that key.
        text.replace("X-GNOME-Autostart-enabled=true\n", "");
        writeFile(autostart.entryPath(), text + c.extra);
        EXPECT_EQ(autostart.isEnabled(), c.enabled) << c.extra.constData();
    }
    // Turning it on again overrides the desktop's switch.
    autostart.setEnabled(true);
    EXPECT_TRUE(autostart.isEnabled());
}

TEST_F(XdgAutostartTest, ExecutablePathsWithReservedCharactersAreQuoted)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/korvel-print", "/usr/bin/korvel-print"},
        {"/opt/Korvel Print/korvel-print", "\"/opt/Korvel Print/korvel-print\""},
        {"/home/a$b/korvel-print", "\"/home/a\\\\$b/korvel-print\""},
        {"/home/say \"hi\"/k", "\"/home/say \\\\\"hi\\\\\"/k\""},
        {"/home/back\\slash/k", "\"/home/back\\\\\\\\slash/k\""},
        {"/home/100%/k", "\"/home/100%%/k\""},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(XdgAutostart::quoteExecArgument(path), QString::fromUtf8(c.exec)) << c.path;
        XdgAutostart autostart(dir(), path);
        autostart.setEnabled(true);
        // Every quoted entry must also pass the validator, when it is installed.
        EXPECT_EQ(validatorComplaints(autostart.entryPath()), QString()) << c.path;
    }
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeMadeIsAnErrorNotACrash)
{
    // A file where the autostart folder should be.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    // Puts a plain file where the autostart folder should be, so making the folder fails.
    writeFile(dir(), "not a folder");
    XdgAutostart autostart(dir(), QStringLiteral("/usr/bin/korvel-print"));
    try {
        autostart.setEnabled(true);
        FAIL() << "no error";
    } catch (const AppException& e) {
        // The error text must name the folder that could not be made.
        EXPECT_TRUE(e.message().contains(dir())) << e.message().toStdString();
    }
    EXPECT_FALSE(autostart.isEnabled());
    // Turning off when no entry exists must not throw, even though the path is a file.
    EXPECT_NO_THROW(autostart.setEnabled(false));
}

} // namespace
} // namespace korvel
