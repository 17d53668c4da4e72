#include "app/models/invoice_data.h"

#include "app/base/app_exception.h"

namespace korvel {

// Placeholder until the parser lands.
InvoiceItem InvoiceItem::fromJson(const Json&) { return {}; }

InvoiceData InvoiceData::fromJson(const Json&, const QString& type)
{
    InvoiceData data;
    data.type = type;
    return data;
}

} // namespace korvel
