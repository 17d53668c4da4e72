// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/auth_api_service.h"

#include "app/base/app_exception.h"
#include "app/base/strings.h"
#include "app/models/parse_errors.h"
#include "app/services/http_client_util.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace korvel {
namespace {

[[noreturn]] void wrongType(const std::string& what, const Json& value, const char* expected)
{
    throw TypeError("Type error: " + what + " is " + std::string(value.type_name()) + ", expected " + expected);
}

const Json& member(const Json& object, const char* key)
{
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// The integer 1 or the floating value 1.0; the text "1" or true do not count.
bool isStatusOne(const Json& status)
{
    return status.is_number() && status.get<double>() == 1.0;
}

QString optionalString(const Json& vendor, const char* key)
{
    const Json& value = member(vendor, key);
    if (value.is_null()) {
        return {};
    }
    if (!value.is_string()) {
        wrongType("\"data.vendor." + std::string(key) + "\"", value, "a string");
    }
    return qs(value.get<std::string>());
}

LoginResult acceptedLogin(const Json& reply)
{
    const Json& data = member(reply, "data");
    if (!data.is_object()) {
        wrongType("\"data\"", data, "an object");
    }
    const Json& vendor = member(data, "vendor");
    if (!vendor.is_object()) {
        wrongType("\"data.vendor\"", vendor, "an object");
    }
    const Json& token = member(data, "token");
    if (!token.is_string()) {
        wrongType("\"data.token\"", token, "a string");
    }
    return LoginResult{qs(token.get<std::string>()), optionalString(vendor, "business_name"),
                       optionalString(vendor, "email")};
}

// The first message of the first field in `errors` (reply order), else `message`, else a
// fixed text. An `errors` object that is empty, or whose first value is neither text nor a
// non-empty list, says nothing useful, so the next rule applies instead of a lookup failure.
QString refusalMessage(const Json& reply)
{
    const Json& errors = member(reply, "errors");
    if (!errors.is_null()) {
        if (!errors.is_object()) {
            wrongType("\"errors\"", errors, "an object");
        }
        if (!errors.empty()) {
            const Json& first = errors.begin().value();
            if (first.is_array() && !first.empty()) {
                return jsonToText(first.front());
            }
            if (first.is_string()) {
                return qs(first.get<std::string>());
            }
        }
    }
    const Json& message = member(reply, "message");
    if (!message.is_null()) {
        return jsonToText(message);
    }
    return QStringLiteral("Login failed");
}

} // namespace

AuthApiService::AuthApiService(QString baseUrl, std::chrono::milliseconds loginDeadline,
                               std::chrono::milliseconds logoutDeadline, QNetworkAccessManager* network)
    : baseUrl_(std::move(baseUrl))
    , loginDeadline_(loginDeadline)
    , logoutDeadline_(logoutDeadline)
    , network_(network ? network : sharedNetworkAccessManager())
{
}

AuthApiService::~AuthApiService() = default;

QCoro::Task<LoginResult> AuthApiService::login(QString identifier, QString password)
{
    Json body = Json::object();
    body["login"] = ss(identifier.trimmed());
    body["password"] = ss(password);
    body["device_type"] = 1;

    QNetworkRequest request(QUrl(baseUrl_ + QStringLiteral("/api/v1/vendor/login")));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const HttpExchange reply = co_await sendWithDeadline(network_, request, "POST", payload, loginDeadline_);

    // The body is read before the status: a reply that is not JSON fails as such, whatever
    // its status code.
    const Json json = parseJsonText(decodeBody(reply.body, reply.contentType));
    if (!json.is_object()) {
        wrongType("the reply", json, "an object");
    }
    if (reply.status == 200 && isStatusOne(member(json, "status"))) {
        co_return acceptedLogin(json);
    }
    throw AppException(refusalMessage(json));
}

QCoro::Task<void> AuthApiService::logout(QString token)
{
    try {
        QNetworkRequest request(QUrl(baseUrl_ + QStringLiteral("/api/v1/vendor/logout")));
        request.setRawHeader("Authorization", bearerAuthorization(token));
        request.setRawHeader("Accept", "application/json");
        const HttpExchange reply = co_await sendWithDeadline(network_, request, "POST", QByteArray(), logoutDeadline_);
        (void)reply;
    } catch (...) {
        // The outcome never matters: the caller clears the stored token either way.
    }
}

} // namespace korvel
