// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/http/http_message.h"

#include "app/base/app_exception.h"
#include "app/base/json_read.h"

#include <QList>
#include <QStringDecoder>
#include <QUrlQuery>

namespace korvel::http {
namespace {

// Scans the list in stored order, so when a name repeats, the first entry wins. Names are compared
// without regard to case, and the value comes back exactly as stored. Request and Response both
// use it because their header lists have the same pair shape.
template <typename Headers>
std::optional<QByteArray> findHeader(const Headers& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// Returns the charset parameter of a Content-Type value, or an empty array when there is none. For
// text/plain; charset="ISO-8859-1" the value is split on ";" and each part is trimmed. The part
// that starts with "charset=" (in any case) keeps what follows those eight characters, and the
// surrounding quotes are dropped, giving ISO-8859-1. The value keeps its own case.
QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray param = part.trimmed();
        if (param.toLower().startsWith("charset=")) {
            QByteArray value = param.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

} // namespace

std::optional<QByteArray> Request::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

// The query is parsed again on each call. hasQueryItem separates a parameter that is absent from
// one given with an empty value; the second case returns an empty string.
std::optional<QString> Request::queryValue(const QString& name) const
{
    const QUrlQuery parsed(query);
    if (!parsed.hasQueryItem(name)) {
        return std::nullopt;
    }
    return parsed.queryItemValue(name, QUrl::FullyDecoded);
}

// A charset the decoder does not know falls back to UTF-8, the same as a missing one. A known
// charset whose bytes do not decode throws rather than returning partial text.
QString Request::bodyText() const
{
    const QByteArray charset = charsetOf(header("Content-Type").value_or(QByteArray()));
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(body);
            if (!decoder.hasError()) {
                return text;
            }
            throw AppException(QStringLiteral("Request body is not valid %1").arg(QString::fromLatin1(charset)));
        }
    }
    return QString::fromUtf8(body);
}

Json Request::jsonObject() const
{
    // Plain UTF-8 goes to the JSON reader untouched, so that it reports malformed bytes itself.
    const QByteArray charset = charsetOf(header("Content-Type").value_or(QByteArray())).toLower();
    // Any other charset goes through bodyText, so its decoding error propagates, and the decoded
    // text is re-encoded as UTF-8 for the reader.
    const QByteArray utf8 = (charset.isEmpty() || charset == "utf-8" || charset == "utf8") ? body : bodyText().toUtf8();
    Json value = parseJson(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    if (!value.is_object()) {
        throw AppException(QStringLiteral("Request body must be a JSON object"));
    }
    return value;
}

void Response::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Every earlier entry of that name is removed, whatever its case, and the new one is appended
    // at the end. So exactly one remains, and header() finds it.
    std::erase_if(headers, [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.emplace_back(name, value);
}

std::optional<QByteArray> Response::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

namespace {
// Content-Type and the three CORS headers every reply gets, with room for one more.
constexpr size_t kUsualHeaderCount = 5;
} // namespace

Response Response::json(const Json& object, int status)
{
    Response response;
    response.status = status;
    response.headers.reserve(kUsualHeaderCount);
    response.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    const std::string text = object.dump();
    response.body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return response;
}

Response Response::text(const QString& text, int status)
{
    Response response;
    response.status = status;
    response.headers.reserve(kUsualHeaderCount);
    response.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8"));
    response.body = text.toUtf8();
    return response;
}

// No headers and no body; the connection still writes Content-Length: 0 for it.
Response Response::empty(int status)
{
    Response response;
    response.status = status;
    return response;
}

} // namespace korvel::http
