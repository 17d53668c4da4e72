// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/login_start.h"

namespace korvel {

// An XDG autostart entry, <autostart folder>/korvel-print.desktop, that the desktop runs at
// login. The entry counts as off when it is missing or the desktop's own start-up settings
// turned it off (Hidden=true, X-GNOME-Autostart-enabled=false).
class XdgAutostart : public LoginStart {
public:
    // autostartDir: $XDG_CONFIG_HOME/autostart in production.
    XdgAutostart(QString autostartDir, QString executable);

    static QString defaultAutostartDir();
    QString entryPath() const;
    // The entry's text, starting the executable with kHiddenArgument.
    QByteArray entryText() const;
    // The Exec key's program, quoted the way the desktop entry format asks when it needs to be.
    static QString quoteExecArgument(const QString& argument);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

private:
    QString dir_;
    QString executable_;
};

} // namespace korvel
