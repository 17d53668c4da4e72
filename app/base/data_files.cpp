// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/data_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvel {

QString dataFilePath(const QString& executableDir, const QString& dataDirFromBin, const QString& relativePath)
{
    const QDir bin(executableDir);
    // With dataDirFromBin "../share/korvel-print", executableDir "/usr/bin" and
    // "assets/tray_icon.ico", cleanPath gives "/usr/share/korvel-print/assets/tray_icon.ico"; an
    // empty dataDirFromBin gives the file directly in the executable's folder.
    const QString installed = QDir::cleanPath(
        bin.filePath(dataDirFromBin.isEmpty() ? relativePath : dataDirFromBin + QLatin1Char('/') + relativePath));
    if (QFileInfo::exists(installed)) {
        return installed;
    }
    const QString beside = QDir::cleanPath(bin.filePath(relativePath));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // Found in neither place: the installed path, even though it does not exist.
    return installed;
}

QString dataFilePath(const QString& relativePath)
{
    return dataFilePath(QCoreApplication::applicationDirPath(), QStringLiteral(KORVEL_DATA_DIR_FROM_BIN), relativePath);
}

} // namespace korvel
