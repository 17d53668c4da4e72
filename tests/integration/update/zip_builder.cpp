// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/update/zip_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <stdexcept>

namespace korvel::test {

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    // The temporary folder and the archive in it are deleted when dir goes out of scope, so the
    // bytes are read back into memory before returning.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("zip_open failed");
    }
    for (const ZipEntry& entry : entries) {
        // The source reads the bytes at zip_close; the entries outlive it.
        zip_source_t* source =
            zip_source_buffer(archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        // ZIP_FL_OVERWRITE lets a later entry with the same name replace an earlier one instead of
        // failing.
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("zip_file_add failed");
        }
        if (entry.mode != 0) {
            // The Unix mode goes in the upper 16 bits of the external attributes: 0100644 is
            // 0x81A4, which is stored as 0x81A40000.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(entry.mode) << 16);
        }
    }
    // libzip writes the file only here; when this fails the handle stays open and zip_discard
    // releases it.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("zip_close failed");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the archive back");
    }
    return file.readAll();
}

} // namespace korvel::test
