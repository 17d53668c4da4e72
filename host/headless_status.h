// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/service_manager.h"
#include "app/services/settings_service.h"

#include <QObject>

namespace korvel {

// Without a window, the service state is reported as log lines whenever it changes.
class HeadlessStatus : public QObject {
public:
    HeadlessStatus(SettingsService& settings, ServiceManager& manager);

private:
    void report_();

    ServiceManager& manager_;
    QString lastReport_;
};

} // namespace korvel
