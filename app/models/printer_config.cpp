// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/printer_config.h"

#include "app/base/app_exception.h"
#include "app/base/json_read.h"

namespace korvel {

int paperWidthMm(PaperWidth width)
{
    return width == PaperWidth::mm58 ? 58 : 80;
}

QString paperWidthName(PaperWidth width)
{
    return width == PaperWidth::mm58 ? QStringLiteral("mm58") : QStringLiteral("mm80");
}

QString printerTypeName(PrinterType type)
{
    return type == PrinterType::bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("windowsPrinter");
}

Json PrinterConfig::toJson() const
{
    Json object = Json::object();
    object["name"] = ss(name);
    object["address"] = ss(address);
    object["type"] = ss(printerTypeName(type));
    object["paperWidth"] = ss(paperWidthName(paperWidth));
    return object;
}

QString PrinterConfig::toJsonString() const
{
    return qs(toJson().dump());
}

namespace {

QString requiredText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        throw AppException(QStringLiteral("printer_config: \"%1\" must be text").arg(QLatin1String(key)));
    }
    return qs(it->get<std::string>());
}

bool memberEquals(const Json& object, const char* key, const char* expected)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

} // namespace

PrinterConfig PrinterConfig::fromJson(const Json& object)
{
    if (!object.is_object()) {
        throw AppException(QStringLiteral("printer_config must be a JSON object"));
    }
    PrinterConfig config;
    config.name = requiredText(object, "name");
    config.address = requiredText(object, "address");
    config.type = memberEquals(object, "type", "windowsPrinter") ? PrinterType::windowsPrinter : PrinterType::bluetooth;
    config.paperWidth = memberEquals(object, "paperWidth", "mm58") ? PaperWidth::mm58 : PaperWidth::mm80;
    return config;
}

std::optional<PrinterConfig> PrinterConfig::tryParse(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    try {
        return fromJson(parseJson(ss(*text)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace korvel
