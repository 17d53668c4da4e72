// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/preferences_store.h"

#include "app/base/app_exception.h"

#include <QSettings>

namespace korvel {

IniPreferencesStore::IniPreferencesStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Korvel"),
                                            QStringLiteral("korvel-print")))
{
}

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
    const QVariant value = settings_->value(key);
    if (!value.isValid()) {
        return std::nullopt;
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
    const qint64 number = value.toLongLong(&ok);
    if (!ok) {
        throw AppException(QStringLiteral("Setting \"%1\" is not an integer: %2").arg(key, value.toString()));
    }
    return number;
}

void IniPreferencesStore::setText(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    sync_();
}

void IniPreferencesStore::setInt(const QString& key, qint64 value)
{
    settings_->setValue(key, value);
    sync_();
}

void IniPreferencesStore::remove(const QString& key)
{
    settings_->remove(key);
    sync_();
}

void IniPreferencesStore::sync_()
{
    settings_->sync();
    switch (settings_->status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw AppException(QStringLiteral("Could not write settings file %1").arg(settings_->fileName()));
    case QSettings::FormatError:
        throw AppException(QStringLiteral("Settings file %1 is malformed").arg(settings_->fileName()));
    }
}

} // namespace korvel
