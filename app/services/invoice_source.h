// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/invoice_data.h"

#include <QCoroTask>

namespace korvel {

// Where a print job gets its record from: the billing backend in production, a stand-in in
// tests. Failures are thrown and become the job's error text.
class InvoiceSource {
public:
    virtual ~InvoiceSource() = default;
    virtual QCoro::Task<InvoiceData> fetchInvoice(qint64 id) = 0;
    virtual QCoro::Task<InvoiceData> fetchOrder(qint64 id) = 0;
};

} // namespace korvel
