// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvel {

// One line of an invoice or order, as the backend sent it; nothing is recomputed.
struct InvoiceItem {
    QString name;
    double quantity = 1;
    double price = 0;
    double total = 0;

    // Throws TypeError when json is not an object.
    static InvoiceItem fromJson(const Json& json);
};

// One fetched invoice or order, flattened from whichever shape the backend sent.
struct InvoiceData {
    QString number;
    QString customerName;
    std::optional<QString> customerPhone;
    QString date;
    QString vendorName;
    std::optional<QString> vendorAddress;
    std::optional<QString> vendorPhone;
    QList<InvoiceItem> items;
    double subtotal = 0;
    double tax = 0;
    double discount = 0;
    double total = 0;
    QString paymentMethod;
    std::optional<QString> notes;
    QString type;

    // Throws only when a container has the wrong JSON type (vendor, customer, the item list
    // or one of its elements); everything else falls back to the field's default. Numbers are
    // read leniently: decimal text counts, anything unreadable gives 0.
    static InvoiceData fromJson(const Json& json, const QString& type);
};

} // namespace korvel
