// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/archive_check.h"

#include <QFile>

#include <zip.h>

#include <array>
#include <memory>
#include <string>

namespace korvel {
namespace {

// Deleters for unique_ptr. zip_discard closes the archive without writing anything back, which
// suits an archive opened read-only.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Unix mode bits: the file-type field and the symbolic-link type, both octal.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixSymlink = 0120000;

// Marked noreturn so that callers can end a check with refuse and need no return statement after
// it.
[[noreturn]] void refuse(const std::string& reason)
{
    throw UpdateRefused(reason);
}

// Stands in "(unnamed)" for a null name so that messages can still be built.
std::string entryText(const char* name)
{
    return name == nullptr ? std::string("(unnamed)") : std::string(name);
}

} // namespace

// Works on the text alone: "a/../b" is refused, while "a/..b" and "./a" pass, because only a whole
// ".." component counts.
bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || name.contains(QChar(0))) {
        return false;
    }
    // "C:..." would be taken as a drive by Windows, whatever follows.
    if (name.size() >= 2 && name[1] == u':') {
        return false;
    }
    QString normalized = name;
    // Turning backslashes into slashes makes "a\..\b" split into a ".." part just as "a/../b"
    // does.
    normalized.replace(u'\\', u'/');
    const QStringList parts = normalized.split(u'/');
    for (const QString& part : parts) {
        if (part == u"..") {
            return false;
        }
    }
    return true;
}

void checkUpdateArchive(const QString& path)
{
    int openError = 0;
    const QByteArray file = QFile::encodeName(path);
    // ZIP_CHECKCONS asks libzip to check the central directory for consistency while opening. When
    // the open fails, openError receives the libzip error code.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(file.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        // Wraps the integer code in a zip_error_t so libzip can produce its text. fini runs after
        // the text has been copied, and before refuse throws.
        zip_error_init_with_code(&error, openError);
        const std::string reason =
            std::string("the update is not a readable ZIP archive (") + zip_error_strerror(&error) + ")";
        zip_error_fini(&error);
        refuse(reason);
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // An archive with no entries is refused, so it never passes as an update.
    if (count <= 0) {
        refuse("the update archive is empty");
    }
    // A single 64 KiB buffer is reused for every entry; what is read into it is thrown away.
    std::array<char, 64 * 1024> buffer{};
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto entry = static_cast<zip_uint64_t>(index);
        const char* name = zip_get_name(archive.get(), entry, ZIP_FL_ENC_GUESS);
        // ZIP_FL_ENC_GUESS has libzip guess the name's encoding and hand it back as UTF-8, which
        // fromUtf8 then reads.
        if (name == nullptr || !isSafeEntryName(QString::fromUtf8(name))) {
            refuse("the update archive holds an unsafe path: " + entryText(name));
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Only entries written on Unix carry a mode in the high 16 bits, e.g. 0xA1FF0000 >> 16 is
        // 0120777, and masking gives 0120000, a link. Entries from other systems, and failed
        // attribute reads, pass this test.
        if (zip_file_get_external_attributes(archive.get(), entry, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixSymlink) {
            refuse("the update archive holds a symbolic link: " + entryText(name));
        }
        // Reading every entry to its end makes libzip compare its CRC: a damaged archive is
        // refused now rather than half unpacked over the installation.
        std::unique_ptr<zip_file_t, EntryCloser> data(zip_fopen_index(archive.get(), entry, 0));
        if (!data) {
            refuse("the update archive cannot be read at " + entryText(name) + " (" + zip_strerror(archive.get()) +
                   ")");
        }
        zip_int64_t read = 0;
        // The loop body is empty on purpose. zip_fread returns 0 at the end of an entry and a
        // negative value on an error, a CRC mismatch included.
        while ((read = zip_fread(data.get(), buffer.data(), buffer.size())) > 0) {
        }
        if (read < 0) {
            refuse("the update archive is damaged at " + entryText(name) + " (" + zip_file_strerror(data.get()) + ")");
        }
    }
}

} // namespace korvel
