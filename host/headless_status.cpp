// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless_status.h"

#include "app/base/log.h"

namespace korvel {

// The connections end with this object, so they are its own; settings and manager must outlive it,
// since the first lambda and manager_ hold references to them.
HeadlessStatus::HeadlessStatus(SettingsService& settings, ServiceManager& manager)
    : manager_(manager)
{
    // Logged at each end of a settings load; an empty backend address shows as "(none)".
    connect(&settings, &SettingsService::loadEnded, this, [&settings] {
        logLine(QStringLiteral("[Korvel] Settings loaded: backend %1, port %2, %3, %4")
                    .arg(settings.apiUrl().isEmpty() ? QStringLiteral("(none)") : settings.apiUrl())
                    .arg(settings.port())
                    .arg(settings.isLoggedIn() ? QStringLiteral("logged in") : QStringLiteral("not logged in"))
                    .arg(settings.printer() ? QStringLiteral("printer \"%1\"").arg(settings.printer()->name)
                                            : QStringLiteral("no printer")));
    });
    connect(&manager, &ServiceManager::changed, this, &HeadlessStatus::report_);
}

void HeadlessStatus::report_()
{
    QString report;
    if (manager_.isRunning()) {
        // Without a known LAN address the printed URL falls back to localhost.
        const QString host = manager_.localIp().value_or(QStringLiteral("localhost"));
        report = QStringLiteral("[Korvel] Service running: http://%1:%2/print").arg(host).arg(manager_.port());
    } else {
        report = QStringLiteral("[Korvel] Service stopped: %1").arg(manager_.errorMessage().value_or(QString()));
    }
    // Only when a job exists are its id, type, record id and status appended, together with the
    // print count.
    if (const PrintJobPtr& job = manager_.lastJob()) {
        report += QStringLiteral("; last job %1 %2 #%3 %4, %5 printed")
                      .arg(job->id, job->type)
                      .arg(job->recordId)
                      .arg(printJobStatusName(job->status))
                      .arg(manager_.printCount());
    }
    // changed may fire with nothing visible altered; an identical report is not logged again, so
    // the log shows only real changes.
    if (report != lastReport_) {
        lastReport_ = report;
        logLine(report);
    }
}

} // namespace korvel
