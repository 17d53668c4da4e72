// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the reader accepts must survive what the program then does with a value: copy it,
// print it, turn it into text, read a printer from it. Those recurse once per level, so the
// reader's depth limit is what keeps a hostile document from overflowing the stack.
#include "app/base/json_read.h"
#include "app/models/printer_config.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    korvel::Json json;
    try {
        json = korvel::parseJson(text);
    } catch (const korvel::Json::parse_error&) {
        return 0;
    }
    const korvel::Json copy = json;
    (void)(copy == json);
    (void)korvel::jsonToText(copy);
    (void)korvel::PrinterConfig::tryParse(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return 0;
}
