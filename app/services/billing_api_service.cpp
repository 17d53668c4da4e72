// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/billing_api_service.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/models/parse_errors.h"
#include "app/services/http_client_util.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace korvel {

// With no network manager given, the process-wide shared one is used, so this service's requests
// take turns with every other request sent through it.
BillingApiService::BillingApiService(QString baseUrl, QString token, std::chrono::milliseconds deadline,
                                     QNetworkAccessManager* network)
    : baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
    , deadline_(deadline)
    , network_(network ? network : sharedNetworkAccessManager())
{
}

BillingApiService::~BillingApiService() = default;

// Fetches "<base>/api/invoices/<id>" and reads it as kind "invoice"; fetchOrder below differs only
// in "orders" and "order".
QCoro::Task<InvoiceData> BillingApiService::fetchInvoice(qint64 id)
{
    InvoiceData invoice = co_await fetch_(QStringLiteral("invoices"), id, QStringLiteral("invoice"));
    co_return invoice;
}

QCoro::Task<InvoiceData> BillingApiService::fetchOrder(qint64 id)
{
    InvoiceData order = co_await fetch_(QStringLiteral("orders"), id, QStringLiteral("order"));
    co_return order;
}

// For example, fetchOrder(42) with base "<base>" requests "<base>/api/orders/42"; a base ending in
// '/' gives a double slash.
QCoro::Task<InvoiceData> BillingApiService::fetch_(QString resource, qint64 id, QString kind)
{
    // The base URL is used exactly as stored: nothing is added to it or taken from it.
    const QUrl url(baseUrl_ + QStringLiteral("/api/") + resource + u'/' + QString::number(id));
    const QString urlText = url.toString();
    // Throws before any request when the token holds a line break or NUL; adds "Bearer " unless
    // the token already starts with it.
    const QByteArray authorization = bearerAuthorization(token_);
    logLine(QStringLiteral("[BillingAPI] GET ") + urlText);

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", authorization);
    request.setRawHeader("Accept", "application/json");
    // Throws on timeout, on a reply too large or on a transport failure; any HTTP status, error or
    // not, comes back as a reply.
    const HttpExchange reply = co_await sendWithDeadline(network_, request, "GET", QByteArray(), deadline_);

    logLine(QStringLiteral("[BillingAPI] Response: ") + QString::number(reply.status));
    // Decoding comes before the status check, so a body that breaks its declared charset throws a
    // format error even on a non-200 reply.
    const QString body = decodeBody(reply.body, reply.contentType);
    logLine(QStringLiteral("[BillingAPI] Body (first 500): ") + body.left(500));

    // Exactly 200: a 201 or 204 is not a record even when its body looks like one.
    if (reply.status != 200) {
        throw AppException(QStringLiteral("Billing API ") + QString::number(reply.status) + QStringLiteral(" for ") +
                           resource + u'/' + QString::number(id) + QStringLiteral("\nURL: ") + urlText +
                           QStringLiteral("\nBody: ") + body.left(300));
    }
    // A JSON array, string or number parses here but is refused by the object check below.
    const Json json = parseJsonText(body);
    if (!json.is_object()) {
        throw TypeError("Type error: the reply is " + std::string(json.type_name()) + ", expected an object");
    }
    co_return InvoiceData::fromJson(json, kind);
}

} // namespace korvel
