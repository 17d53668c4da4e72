// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/invoice_data.h"
#include "app/models/parse_errors.h"

#include <gtest/gtest.h>

#include <string_view>

namespace korvel {
namespace {

// kNone marks an absent optional, so an absent value reads differently from an empty string in the
// expected texts.
constexpr std::string_view kNone = "<none>";

QString optionalText(const std::optional<QString>& value)
{
    return value ? *value : QString::fromUtf8(kNone.data(), static_cast<qsizetype>(kNone.size()));
}

// The items as "name|quantity|price|total" joined by "; ", numbers in their shortest form.
QString itemsText(const QList<InvoiceItem>& items)
{
    // The Items cases expect an empty string for both a missing list and [], which is what joining
    // an empty parts list gives.
    QStringList parts;
    for (const InvoiceItem& item : items) {
        // In the expected texts a quantity of 2 appears as "2.0" and a price of 1.5 as "1.5".
        parts.append(item.name + u'|' + shortestDouble(item.quantity) + u'|' + shortestDouble(item.price) + u'|' +
                     shortestDouble(item.total));
    }
    return parts.join(QStringLiteral("; "));
}

// Maps a member name to that member's value as text, so a single parameterised test can check any
// member of InvoiceData. Optional members go through optionalText, numbers through shortestDouble
// and items through itemsText.
QString field(const InvoiceData& d, std::string_view name)
{
    if (name == "number")
        return d.number;
    if (name == "customerName")
        return d.customerName;
    if (name == "customerPhone")
        return optionalText(d.customerPhone);
    if (name == "date")
        return d.date;
    if (name == "vendorName")
        return d.vendorName;
    if (name == "vendorAddress")
        return optionalText(d.vendorAddress);
    if (name == "vendorPhone")
        return optionalText(d.vendorPhone);
    if (name == "items")
        return itemsText(d.items);
    if (name == "subtotal")
        return shortestDouble(d.subtotal);
    if (name == "tax")
        return shortestDouble(d.tax);
    if (name == "discount")
        return shortestDouble(d.discount);
    if (name == "total")
        return shortestDouble(d.total);
    if (name == "paymentMethod")
        return d.paymentMethod;
    if (name == "notes")
        return optionalText(d.notes);
    if (name == "type")
        return d.type;
    // An unknown name is recorded as a nonfatal failure, so a misspelt case fails even when its
    // expected text is empty.
    ADD_FAILURE() << "unknown field " << name;
    return {};
}

// One case: a JSON payload, the name of the member to read, and that member's expected text.
struct FieldCase {
    const char* json;
    const char* field;
    const char* expected;
};

// Without this overload, failure output would show the parameter as raw bytes; this prints it as
// "field of json".
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.field << " of " << c.json;
}

class InvoiceField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(InvoiceField, IsReadFromTheFirstPresentAlias)
{
    const FieldCase& c = GetParam();
    // Every case is parsed with the record kind "invoice"; only the one named member is compared.
    const InvoiceData data = InvoiceData::fromJson(Json::parse(c.json), QStringLiteral("invoice"));
    EXPECT_EQ(field(data, c.field), QString::fromUtf8(c.expected));
}

// An object under "data" is read in place of the outer object, so outer keys are ignored:
// {"invoice_number":"outer","data":{"total":1}} yields "#". A "data" that is an array, string or
// null leaves the outer object in use, so {"data":[1],"order_number":15} gives "15".
INSTANTIATE_TEST_SUITE_P(
    Envelope, InvoiceField,
    ::testing::Values(FieldCase{R"({"data":{"invoice_number":"INV-7","total":"99.5"}})", "number", "INV-7"},
                      FieldCase{R"({"data":{"invoice_number":"INV-7","total":"99.5"}})", "total", "99.5"},
                      FieldCase{R"({"data":[1],"order_number":15})", "number", "15"},
                      FieldCase{R"({"data":"x","invoice_number":"Y"})", "number", "Y"},
                      FieldCase{R"({"data":null,"invoice_number":"Y"})", "number", "Y"},
                      FieldCase{R"({"invoice_number":"outer","data":{"total":1}})", "number", "#"},
                      // unwrapped once only
                      FieldCase{R"({"data":{"data":{"invoice_number":"X"}}})", "number", "#"},
                      // no other envelope key is known
                      FieldCase{R"({"invoice":{"invoice_number":"Z","total":5}})", "number", "#"},
                      FieldCase{R"({"invoice":{"invoice_number":"Z","total":5}})", "total", "0.0"}));

// The aliases are tried in the order invoice_number, order_number, number. A null alias is
// skipped, but an empty string counts as present and wins. When none is found the result is "#"
// followed by id, and just "#" when id is null or missing. Scalars become text: 1001.0 gives
// "1001", 12.5 gives "12.5", false gives "false".
INSTANTIATE_TEST_SUITE_P(
    Number, InvoiceField,
    ::testing::Values(FieldCase{R"({"invoice_number":"","order_number":"O-1"})", "number", ""},
                      FieldCase{R"({"invoice_number":null,"order_number":"O-1","number":"N"})", "number", "O-1"},
                      FieldCase{R"({"number":"N-3"})", "number", "N-3"},
                      FieldCase{R"({"invoice_number":1001})", "number", "1001"},
                      FieldCase{R"({"invoice_number":1001.0})", "number", "1001"},
                      FieldCase{R"({"invoice_number":12.5})", "number", "12.5"},
                      FieldCase{R"({"invoice_number":false})", "number", "false"},
                      FieldCase{R"({"id":42})", "number", "#42"}, FieldCase{R"({"id":"42"})", "number", "#42"},
                      FieldCase{R"({"id":null})", "number", "#"}, FieldCase{R"({})", "number", "#"}));

// A flat key beats its nested object: customer_name before customer.name, and vendor_name before
// vendor.business_name before vendor.name. A null is skipped and an empty string is kept. The
// defaults are "Walk-in" and "Store", and phones and addresses are absent when not found. The
// number 98450 comes out as the text "98450".
INSTANTIATE_TEST_SUITE_P(
    Parties, InvoiceField,
    ::testing::Values(
        FieldCase{R"({})", "customerName", "Walk-in"},
        FieldCase{R"({"customer_name":null,"customer":{"name":"Ann"}})", "customerName", "Ann"},
        FieldCase{R"({"customer_name":"","customer":{"name":"Ann"}})", "customerName", ""},
        FieldCase{R"({"customer":null})", "customerName", "Walk-in"},
        FieldCase{R"({"customer":{"phone":"555"}})", "customerPhone", "555"},
        FieldCase{R"({"customer_phone":98450,"customer":{"phone":"555"}})", "customerPhone", "98450"},
        FieldCase{R"({"customer":{}})", "customerPhone", "<none>"}, FieldCase{R"({})", "vendorName", "Store"},
        FieldCase{R"({"vendor":{"business_name":null,"name":"V"}})", "vendorName", "V"},
        FieldCase{R"({"vendor":{"business_name":"B","name":"V"}})", "vendorName", "B"},
        FieldCase{R"({"vendor_name":"A","vendor":{"business_name":"B"}})", "vendorName", "A"},
        FieldCase{R"({"vendor":{"address":"12 Road"}})", "vendorAddress", "12 Road"},
        FieldCase{R"({"vendor_address":"1 Main","vendor":{"address":"12 Road"}})", "vendorAddress", "1 Main"},
        FieldCase{R"({})", "vendorAddress", "<none>"}, FieldCase{R"({"vendor":{"phone":"080"}})", "vendorPhone", "080"},
        FieldCase{R"({"vendor_phone":"999","vendor":{"phone":"080"}})", "vendorPhone", "999"},
        FieldCase{R"({})", "vendorPhone", "<none>"}));

// The date is taken from invoice_date, then order_date, then created_at, with the text passed
// through unchanged and an empty default. payment_type is read before pay_mode, an empty
// payment_method is kept, and the default is "Cash". notes falls back to remarks when it is null.
INSTANTIATE_TEST_SUITE_P(
    OtherText, InvoiceField,
    ::testing::Values(FieldCase{R"({})", "date", ""}, FieldCase{R"({"order_date":"D","created_at":"C"})", "date", "D"},
                      FieldCase{R"({"invoice_date":"I","order_date":"D"})", "date", "I"},
                      FieldCase{R"({"created_at":"2026-12-15T08:00:00Z"})", "date", "2026-12-15T08:00:00Z"},
                      FieldCase{R"({})", "paymentMethod", "Cash"},
                      FieldCase{R"({"payment_type":"Card","pay_mode":"UPI"})", "paymentMethod", "Card"},
                      FieldCase{R"({"pay_mode":"UPI"})", "paymentMethod", "UPI"},
                      FieldCase{R"({"payment_method":""})", "paymentMethod", ""}, FieldCase{R"({})", "notes", "<none>"},
                      FieldCase{R"({"remarks":"thanks"})", "notes", "thanks"},
                      FieldCase{R"({"notes":null,"remarks":"thanks"})", "notes", "thanks"}));

// A present zero still wins over later aliases: tax 0 with vat 5 gives 0.0. tax_amount comes
// before vat, grand_total before net_total, and a null total falls through to net_total. The text
// reader accepts surrounding spaces, a sign, a leading or trailing dot and an exponent, so " 7 "
// gives 7 and "1e3" gives 1000. Thousands separators, currency words, empty text, booleans, NaN,
// Infinity, hex, an overflowing 1e999, a bare exponent, arrays and objects all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Amounts, InvoiceField,
    ::testing::Values(
        FieldCase{R"({"vat":"5"})", "tax", "5.0"}, FieldCase{R"({"tax":0,"vat":5})", "tax", "0.0"},
        FieldCase{R"({"tax_amount":"2.5","vat":5})", "tax", "2.5"},
        FieldCase{R"({"sub_total":"40.00"})", "subtotal", "40.0"},
        FieldCase{R"({"discount_amount":3})", "discount", "3.0"},
        FieldCase{R"({"grand_total":10,"net_total":20})", "total", "10.0"},
        FieldCase{R"({"amount":"30"})", "total", "30.0"},
        FieldCase{R"({"total":null,"net_total":20})", "total", "20.0"},
        // the lenient number reader
        FieldCase{R"({"total":"12.50"})", "total", "12.5"}, FieldCase{R"({"total":" 7 "})", "total", "7.0"},
        FieldCase{R"({"total":"-3.5"})", "total", "-3.5"}, FieldCase{R"({"total":"+2"})", "total", "2.0"},
        FieldCase{R"({"total":".5"})", "total", "0.5"}, FieldCase{R"({"total":"5."})", "total", "5.0"},
        FieldCase{R"({"total":"1e3"})", "total", "1000.0"}, FieldCase{R"({"total":70.88})", "total", "70.88"},
        FieldCase{R"({"total":"1,250.00"})", "total", "0.0"}, FieldCase{R"({"total":"Rs 100"})", "total", "0.0"},
        FieldCase{R"({"total":""})", "total", "0.0"}, FieldCase{R"({"total":true})", "total", "0.0"},
        FieldCase{R"({"total":"NaN"})", "total", "0.0"}, FieldCase{R"({"total":"Infinity"})", "total", "0.0"},
        FieldCase{R"({"total":"0x1A"})", "total", "0.0"}, FieldCase{R"({"total":"1e999"})", "total", "0.0"},
        FieldCase{R"({"total":"e5"})", "total", "0.0"}, FieldCase{R"({"total":[]})", "total", "0.0"},
        FieldCase{R"({"total":{}})", "total", "0.0"}));

// An item's defaults are an empty name, quantity 1, price 0 and total 0. A null qty falls through
// to quantity, but an unreadable "abc" gives 0 rather than the default 1. name is read before
// item_name, price before unit_price and total before subtotal, and a numeric name becomes text.
// Duplicate items are kept in order. The list inside a "data" envelope wins over the outer one.
INSTANTIATE_TEST_SUITE_P(
    Items, InvoiceField,
    ::testing::Values(
        FieldCase{R"({})", "items", ""}, FieldCase{R"({"order_items":[]})", "items", ""},
        FieldCase{R"({"items":[{"product_name":"P","quantity":"2","rate":10,"amount":20}]})", "items",
                  "P|2.0|10.0|20.0"},
        FieldCase{R"({"items":[{}]})", "items", "|1.0|0.0|0.0"},
        FieldCase{R"({"items":[{"qty":null,"quantity":3}]})", "items", "|3.0|0.0|0.0"},
        FieldCase{R"({"items":[{"qty":"abc"}]})", "items", "|0.0|0.0|0.0"},
        FieldCase{R"({"items":[{"name":123,"item_name":"x","price":"1.5","unit_price":9,"total":0,"subtotal":4}]})",
                  "items", "123|1.0|1.5|0.0"},
        FieldCase{R"({"items":[{"item_name":"A"},{"item_name":"A"},{"item_name":"B"}]})", "items",
                  "A|1.0|0.0|0.0; A|1.0|0.0|0.0; B|1.0|0.0|0.0"},
        FieldCase{R"({"items":null,"invoice_items":[{"name":"I"}]})", "items", "I|1.0|0.0|0.0"},
        // the first non-null list is chosen before its type is looked at
        FieldCase{R"({"items":[],"order_items":{"x":1}})", "items", ""},
        FieldCase{R"({"data":{"items":[{"name":"inner"}]},"items":[{"name":"outer"}]})", "items",
                  "inner|1.0|0.0|0.0"}));

// This is the envelope case from above, checked member by member to show that every member it does
// not supply gets its default.
TEST(InvoiceData, AnEnvelopeWithOnlyNumberAndTotalGetsEveryOtherDefault)
{
    const InvoiceData data = InvoiceData::fromJson(Json::parse(R"({"data":{"invoice_number":"INV-7","total":"99.5"}})"),
                                                   QStringLiteral("invoice"));
    EXPECT_EQ(data.customerName, u"Walk-in");
    EXPECT_EQ(data.vendorName, u"Store");
    EXPECT_EQ(data.paymentMethod, u"Cash");
    EXPECT_TRUE(data.date.isEmpty());
    EXPECT_TRUE(data.items.isEmpty());
    // All four optional members are expected to be absent.
    EXPECT_FALSE(data.customerPhone || data.vendorAddress || data.vendorPhone || data.notes);
    EXPECT_EQ(data.subtotal, 0);
    EXPECT_EQ(data.tax, 0);
    EXPECT_EQ(data.discount, 0);
}

TEST(InvoiceData, TheRecordKindComesFromTheCaller)
{
    const Json payload = Json::parse(R"({"type":"invoice","order_number":"O-1"})");
    // The same payload yields whichever kind the second argument names; the payload's own "type"
    // is not used.
    EXPECT_EQ(InvoiceData::fromJson(payload, QStringLiteral("order")).type, u"order");
    EXPECT_EQ(InvoiceData::fromJson(payload, QStringLiteral("invoice")).type, u"invoice");
}

// A TypeError is raised only where a container is expected and another JSON type is found.
// Examples are a string vendor (even when vendor_name is present), a numeric or array customer, a
// non-object vendor inside "data", an items object, a non-null fallback list that is not an array,
// a non-object or null element, and a top-level array or string.
TEST(InvoiceData, OnlyWrongContainersAreTypeErrors)
{
    const char* payloads[] = {
        R"({"vendor":"Korvel Shop"})",
        R"({"vendor":"Korvel Shop","vendor_name":"named anyway"})",
        R"({"customer":5})",
        R"({"customer":[]})",
        R"({"data":{"vendor":true}})",
        R"({"items":{"name":"x"}})",
        R"({"items":null,"order_items":"none"})",
        R"({"items":[{"name":"ok"},1]})",
        R"({"items":[null]})",
        R"([{"invoice_number":"X"}])",
        R"("text")",
    };
    for (const char* payload : payloads) {
        // The payload is streamed into the failure message, so the report names which case did not
        // throw.
        EXPECT_THROW(InvoiceData::fromJson(Json::parse(payload), QStringLiteral("invoice")), TypeError) << payload;
    }
}

TEST(InvoiceData, TypeErrorsNameTheValue)
{
    try {
        InvoiceData::fromJson(Json::parse(R"({"vendor":"Korvel Shop"})"), QStringLiteral("invoice"));
        FAIL() << "no type error";
    } catch (const TypeError& e) {
        // The message gives the key, the JSON type that was found and the expected container, in
        // this exact wording.
        EXPECT_STREQ(e.what(), R"(Type error: "vendor" is string, expected an object)");
    }
}

TEST(InvoiceItem, ReadsOneElementOnItsOwn)
{
    // The three string values are read as numbers, and the total stays 0 even though 1.5 × 20
    // would be 30, because it is not computed from quantity and price.
    const InvoiceItem item = InvoiceItem::fromJson(Json::parse(R"({"item_name":"Tea","qty":"1.5","unit_price":"20"})"));
    EXPECT_EQ(item.name, u"Tea");
    EXPECT_EQ(item.quantity, 1.5);
    EXPECT_EQ(item.price, 20);
    EXPECT_EQ(item.total, 0);
    // An item that is not an object throws on its own, not only inside a list.
    EXPECT_THROW(InvoiceItem::fromJson(Json::parse("[]")), TypeError);
}

} // namespace
} // namespace korvel
