// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/invoice_data.h"

#include "app/models/parse_errors.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace korvel {
namespace {

// One place a value may come from: a key of an object that may be absent (nullptr).
using Source = std::pair<const Json*, const char*>;

// Presence decides, not content: the first non-null value wins even when it is "" or 0.
const Json* firstPresent(std::initializer_list<Source> sources)
{
    for (const auto& [object, key] : sources) {
        if (object == nullptr) {
            continue;
        }
        const auto it = object->find(key);
        if (it != object->end() && !it->is_null()) {
            return &*it;
        }
    }
    return nullptr;
}

const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) {
            return &*it;
        }
    }
    return nullptr;
}

[[noreturn]] void wrongType(const std::string& what, const Json& value, const char* expected)
{
    throw TypeError("Type error: " + what + " is " + std::string(value.type_name()) + ", expected " + expected);
}

// vendor and customer may be absent or null (then their keys count as absent); anything but
// an object is a malformed record.
const Json* nestedObject(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    if (!it->is_object()) {
        wrongType("\"" + std::string(key) + "\"", *it, "an object");
    }
    return &*it;
}

std::optional<QString> optionalText(const Json* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    return jsonToText(*value);
}

QString textOr(const Json* value, const QString& fallback)
{
    return value == nullptr ? fallback : jsonToText(*value);
}

// Plain decimal text only: "NaN", "Infinity" or hexadecimal would print nonsense on a receipt.
bool isDecimalText(const std::string& s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == n;
}

// The lenient number reader: null gives 0, JSON numbers their value, anything else is read as
// decimal text (sign, digits, optional point and exponent, blanks around ignored) and gives 0
// when it does not read as a finite number.
double lenientNumber(const Json& value)
{
    if (value.is_null()) {
        return 0;
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    const std::string textValue = ss(jsonToText(value).trimmed());
    if (!isDecimalText(textValue)) {
        return 0;
    }
    // from_chars takes no leading '+'.
    const std::size_t start = textValue.front() == '+' ? 1 : 0;
    double result = 0;
    const auto [end, ec] = std::from_chars(textValue.data() + start, textValue.data() + textValue.size(), result);
    (void)end;
    if (ec != std::errc() || !std::isfinite(result)) {
        return 0;
    }
    return result;
}

double numberOr(const Json* value, double fallback)
{
    return value == nullptr ? fallback : lenientNumber(*value);
}

} // namespace

InvoiceItem InvoiceItem::fromJson(const Json& json)
{
    if (!json.is_object()) {
        wrongType("an item", json, "an object");
    }
    InvoiceItem item;
    item.name = textOr(firstPresent(json, {"name", "product_name", "item_name"}), QString());
    item.quantity = numberOr(firstPresent(json, {"qty", "quantity"}), 1);
    item.price = numberOr(firstPresent(json, {"price", "unit_price", "rate"}), 0);
    item.total = numberOr(firstPresent(json, {"total", "subtotal", "amount"}), 0);
    return item;
}

InvoiceData InvoiceData::fromJson(const Json& json, const QString& type)
{
    if (!json.is_object()) {
        wrongType("the record", json, "an object");
    }
    // The envelope is unwrapped once; a "data" inside "data" is the record's own field.
    const auto envelope = json.find("data");
    const Json& record = envelope != json.end() && envelope->is_object() ? *envelope : json;

    const Json* vendor = nestedObject(record, "vendor");
    const Json* customer = nestedObject(record, "customer");

    InvoiceData data;
    if (const Json* printed = firstPresent(record, {"invoice_number", "order_number", "number"})) {
        data.number = jsonToText(*printed);
    } else {
        // Without an id the receipt shows "#" alone rather than a made-up number.
        const Json* id = firstPresent(record, {"id"});
        data.number = QStringLiteral("#") + (id ? jsonToText(*id) : QString());
    }
    data.customerName =
        textOr(firstPresent({{&record, "customer_name"}, {customer, "name"}}), QStringLiteral("Walk-in"));
    data.customerPhone = optionalText(firstPresent({{&record, "customer_phone"}, {customer, "phone"}}));
    data.date = textOr(firstPresent(record, {"date", "invoice_date", "order_date", "created_at"}), QString());
    data.vendorName = textOr(firstPresent({{&record, "vendor_name"}, {vendor, "business_name"}, {vendor, "name"}}),
                             QStringLiteral("Store"));
    data.vendorAddress = optionalText(firstPresent({{&record, "vendor_address"}, {vendor, "address"}}));
    data.vendorPhone = optionalText(firstPresent({{&record, "vendor_phone"}, {vendor, "phone"}}));

    if (const Json* items = firstPresent(record, {"items", "order_items", "invoice_items"})) {
        if (!items->is_array()) {
            wrongType("the item list", *items, "an array");
        }
        data.items.reserve(static_cast<qsizetype>(items->size()));
        for (const Json& element : *items) {
            data.items.append(InvoiceItem::fromJson(element));
        }
    }

    data.subtotal = numberOr(firstPresent(record, {"subtotal", "sub_total"}), 0);
    data.tax = numberOr(firstPresent(record, {"tax", "tax_amount", "vat"}), 0);
    data.discount = numberOr(firstPresent(record, {"discount", "discount_amount"}), 0);
    data.total = numberOr(firstPresent(record, {"total", "grand_total", "net_total", "amount"}), 0);
    data.paymentMethod =
        textOr(firstPresent(record, {"payment_method", "payment_type", "pay_mode"}), QStringLiteral("Cash"));
    data.notes = optionalText(firstPresent(record, {"notes", "remarks"}));
    data.type = type;
    return data;
}

} // namespace korvel
