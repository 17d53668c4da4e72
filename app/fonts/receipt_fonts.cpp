// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fonts/receipt_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <mutex>

// Static libraries drop resources nobody references; this keeps them in every program. Outside
// any namespace, as the resource's registration function is declared there.
static void initFontResources()
{
    Q_INIT_RESOURCE(receipt_fonts);
}

namespace korvel::fonts {
namespace {

QByteArray readResource(const char* path)
{
    initFontResources();
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray receiptFontData(ReceiptFace face)
{
    static const QByteArray regular = readResource(":/fonts/courier-prime-regular.otf");
    static const QByteArray bold = readResource(":/fonts/courier-prime-bold.otf");
    return face == ReceiptFace::courierPrimeBold ? bold : regular;
}

namespace {

// Registers a compiled-in face with Qt's font database once, however often it is asked for;
// gives its families. Needs a QGuiApplication.
QStringList registeredFamilies(const QString& file)
{
    static std::mutex lock;
    static QHash<QString, QStringList> known;
    const std::lock_guard guard(lock);
    const auto found = known.constFind(file);
    if (found != known.constEnd()) {
        return *found;
    }
    initFontResources();
    const QResource resource(QStringLiteral(":/fonts/") + file);
    const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    known.insert(file, families);
    return families;
}

} // namespace

QStringList receiptFamilies()
{
    static std::once_flag registered;
    static QStringList families;
    std::call_once(registered, [] {
        initFontResources();
        // Courier Prime is left out: its files name every face "Regular", so a family lookup
        // could give the bold or the italic one. The painter draws it from its file instead.
        const QStringList files =
            QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            for (const QString& family : registeredFamilies(file)) {
                if (!families.contains(family)) {
                    families.append(family);
                }
            }
        }
    });
    return families;
}

QString uiFallbackFamily()
{
    registeredFamilies(QStringLiteral("NotoSans-Bold.ttf"));
    const QStringList families = registeredFamilies(QStringLiteral("NotoSans-Regular.ttf"));
    return families.isEmpty() ? QString() : families.first();
}

QStringList embeddableFontFiles(bool bold)
{
    static std::once_flag written;
    static std::unique_ptr<QTemporaryDir> folder;
    static QStringList regularFiles;
    static QStringList boldFiles;
    std::call_once(written, [] {
        initFontResources();
        folder = std::make_unique<QTemporaryDir>();
        const QStringList files =
            QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const QString path = folder->filePath(file);
            if (folder->isValid() && QFile::copy(QStringLiteral(":/fonts/") + file, path)) {
                (file.contains(u"-Bold") ? boldFiles : regularFiles).append(path);
            }
        }
    });
    return bold ? boldFiles : regularFiles;
}

} // namespace korvel::fonts
