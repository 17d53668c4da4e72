// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/invoice_data.h"
#include "app/services/invoice_source.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace korvel {

// Fetches one invoice or order from the billing backend. Made per job from the settings of
// that moment and dropped after it; it keeps no cache, so every print fetches the record again.
class BillingApiService : public InvoiceSource {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{15000};

    // Without a network manager the service makes its own. The deadline bounds the whole
    // exchange (connection, headers and body).
    BillingApiService(QString baseUrl, QString token, std::chrono::milliseconds deadline = defaultDeadline,
                      QNetworkAccessManager* network = nullptr);
    ~BillingApiService() override;

    BillingApiService(const BillingApiService&) = delete;
    BillingApiService& operator=(const BillingApiService&) = delete;

    QCoro::Task<InvoiceData> fetchInvoice(qint64 id) override;
    QCoro::Task<InvoiceData> fetchOrder(qint64 id) override;

    const QString& baseUrl() const { return baseUrl_; }

private:
    QCoro::Task<InvoiceData> fetch_(QString resource, qint64 id, QString kind);

    QString baseUrl_;
    QString token_;
    std::chrono::milliseconds deadline_;
    QNetworkAccessManager* network_;
};

} // namespace korvel
