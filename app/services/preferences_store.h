// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace korvel {

// The per-user key-value store the settings live in. Reads come from memory; every write goes
// to disk at once and a failed write throws, so no change is silently lost.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getText(const QString& key) const = 0;
    // Throws when the stored value is not an integer.
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual void setText(const QString& key, const QString& value) = 0;
    virtual void setInt(const QString& key, qint64 value) = 0;
    virtual void remove(const QString& key) = 0;
};

// QSettings in INI format, user scope: $XDG_CONFIG_HOME/Korvel/korvel-print.ini on Linux,
// %APPDATA%\Korvel\korvel-print.ini on Windows.
class IniPreferencesStore : public PreferencesStore {
public:
    IniPreferencesStore();
    explicit IniPreferencesStore(const QString& filePath);
    ~IniPreferencesStore() override;

    QString filePath() const;

    std::optional<QString> getText(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    void setText(const QString& key, const QString& value) override;
    void setInt(const QString& key, qint64 value) override;
    void remove(const QString& key) override;

private:
    // Writes the change through; when the file cannot take it, the key is put back as it was
    // (also in QSettings' own cache, which would otherwise serve the unwritten value and write
    // it with the next change) and the failure is thrown.
    void commit_(const QString& key, const QVariant& before);

    std::unique_ptr<QSettings> settings_;
};

} // namespace korvel
