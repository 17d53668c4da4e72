// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The values that travel over the printer channel. They mirror the kinds of the
// UI engine's standard method codec, so the host can tell a 32-bit integer from a
// 64-bit one and reject what the codec would never send for a size.
// Deliberately free of Qt: the Windows build of printer uses only the C++
// library and the OS.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::printer {

struct ChannelValue;

using ChannelList = std::vector<ChannelValue>;
using ChannelMap = std::map<std::string, ChannelValue>;
using ChannelBytes = std::vector<std::uint8_t>;

struct ChannelValue {
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, ChannelBytes,
                                 ChannelList, ChannelMap>;

    Storage value;

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool b)
        : value(b)
    {
    }
    ChannelValue(std::int32_t i)
        : value(i)
    {
    }
    ChannelValue(std::int64_t i)
        : value(i)
    {
    }
    ChannelValue(double d)
        : value(d)
    {
    }
    ChannelValue(std::string s)
        : value(std::move(s))
    {
    }
    ChannelValue(const char* s)
        : value(std::string(s))
    {
    }
    ChannelValue(ChannelBytes bytes)
        : value(std::move(bytes))
    {
    }
    ChannelValue(ChannelList list)
        : value(std::move(list))
    {
    }
    ChannelValue(ChannelMap map)
        : value(std::move(map))
    {
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(value); }

    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    // Null when this is not of kind T; the pointer stays valid while the value lives.
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    T* as()
    {
        return std::get_if<T>(&value);
    }

    friend bool operator==(const ChannelValue&, const ChannelValue&) = default;
};

// The one reply a call gets: a value, an error with code and message (and optional
// details, which this host never sends), or "not implemented" for a method it
// does not know.
struct ChannelReply {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    ChannelValue value;                  // Success
    std::string code;                    // Error
    std::string message;                 // Error; for NotImplemented a text a caller may log
    std::optional<ChannelValue> details; // Error

    static ChannelReply success(ChannelValue v)
    {
        ChannelReply r;
        r.kind = Kind::Success;
        r.value = std::move(v);
        return r;
    }
    static ChannelReply error(std::string code, std::string message)
    {
        ChannelReply r;
        r.kind = Kind::Error;
        r.code = std::move(code);
        r.message = std::move(message);
        return r;
    }
    static ChannelReply notImplemented(std::string message = {})
    {
        ChannelReply r;
        r.kind = Kind::NotImplemented;
        r.message = std::move(message);
        return r;
    }

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }

    friend bool operator==(const ChannelReply&, const ChannelReply&) = default;
};

} // namespace korvel::printer
