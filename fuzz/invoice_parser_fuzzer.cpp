// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes a backend might send, once they decode as JSON, must give an invoice or a clean
// error: never a crash, a hang or a leak.
#include "app/base/json_read.h"
#include "app/models/invoice_data.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvel::Json json;
    try {
        json = korvel::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const korvel::Json::parse_error&) {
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
