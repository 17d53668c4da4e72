// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes a backend might send, once they decode as JSON, must give an invoice or a clean
// error: never a crash, a hang or a leak.
#include "app/models/invoice_data.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvel::Json json = korvel::Json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    for (const QString& type : {QStringLiteral("invoice"), QStringLiteral("order")}) {
        try {
            const korvel::InvoiceData invoice = korvel::InvoiceData::fromJson(json, type);
            (void)invoice;
        } catch (const std::exception&) {
            // A clean refusal is what a bad record deserves.
        }
    }
    return 0;
}
