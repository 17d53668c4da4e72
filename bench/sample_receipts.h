#pragma once

#include "app/models/invoice_data.h"

namespace korvel::bench {

// A realistic shop invoice with the given number of lines: names of varied length (some cut,
// some wrapped on 58 mm paper), fractional and multiple quantities, discount, tax and a note.
InvoiceData sampleInvoice(int items);

} // namespace korvel::bench
