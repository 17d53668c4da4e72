// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/preferences_store.h"

#include "app/base/app_exception.h"

#include <QSettings>

namespace korvel {

// QSettings picks the per-user INI location from the organization and application names.
IniPreferencesStore::IniPreferencesStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvel"),
                                            QStringLiteral("korvel-print")))
{
}

// Uses the given INI file instead of the per-user location.
IniPreferencesStore::IniPreferencesStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

IniPreferencesStore::~IniPreferencesStore() = default;

QString IniPreferencesStore::filePath() const
{
    return settings_->fileName();
}

std::optional<QString> IniPreferencesStore::getText(const QString& key) const
{
    // An invalid QVariant means the key is absent, which gives none rather than an empty string.
    const QVariant value = settings_->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    // A value written by hand with commas and no quotes reads as a list; its text is kept, so
    // that whoever reads it can say what is wrong with it rather than find nothing.
    if (value.typeId() == QMetaType::QStringList) {
        // Example: a hand-written line key=a,b comes back as "a,b" after the join.
        return value.toStringList().join(u',');
    }
    return value.toString();
}

std::optional<qint64> IniPreferencesStore::getInt(const QString& key) const
{
    const QVariant value = settings_->value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    // A value that does not convert, such as "abc" or an empty string, throws instead of reading
    // as zero.
    const qint64 number = value.toLongLong(&ok);
    if (!ok) {
        throw AppException(QStringLiteral("Setting \"%1\" is not an integer: %2").arg(key, value.toString()));
    }
    return number;
}

void IniPreferencesStore::setText(const QString& key, const QString& value)
{
    // The value before the change is kept so commit_ can restore it when the file cannot take the
    // change; setInt and remove do the same.
    const QVariant before = settings_->value(key);
    settings_->setValue(key, value);
    commit_(key, before);
}

void IniPreferencesStore::setInt(const QString& key, qint64 value)
{
    const QVariant before = settings_->value(key);
    settings_->setValue(key, value);
    commit_(key, before);
}

void IniPreferencesStore::remove(const QString& key)
{
    const QVariant before = settings_->value(key);
    settings_->remove(key);
    commit_(key, before);
}

void IniPreferencesStore::commit_(const QString& key, const QVariant& before)
{
    // sync writes the change to disk at once; status then reports whether that write, or the
    // earlier read of the file, failed.
    settings_->sync();
    const QSettings::Status status = settings_->status();
    if (status == QSettings::NoError) {
        return;
    }
    // A key that did not exist before is removed again rather than left with the unwritten value.
    if (before.isValid()) {
        settings_->setValue(key, before);
    } else {
        settings_->remove(key);
    }
    if (status == QSettings::AccessError) {
        throw AppException(QStringLiteral("Could not write settings file %1").arg(settings_->fileName()));
    }
    // Any other failing status is a format error: the file could not be parsed.
    throw AppException(QStringLiteral("Settings file %1 is malformed").arg(settings_->fileName()));
}

} // namespace korvel
