#include "QVXCore/Support/PlistValue.h"

#include "QVXCore/Support/Plist.h"

#include <fmt/format.h>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tavrel::Plist {

namespace {

// Plist::parse caps the nesting, so the recursion here is bounded.
std::optional<Value> fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            Value::Dictionary members;
            forEachMember(node, [&](const std::string& key, plist_t member) {
                if (auto value = fromNode(member)) members.emplace_back(key, std::move(*value));
                return true;
            });
            return Value(std::move(members));
        }
        case PLIST_ARRAY: {
            Value::Array items;
            const std::uint32_t count = plist_array_get_size(node);
            items.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i)
                if (auto value = fromNode(plist_array_get_item(node, i))) items.push_back(std::move(*value));
            return Value(std::move(items));
        }
        case PLIST_STRING: {
            auto text = string(node);
            if (!text) return std::nullopt;
            return Value(std::move(*text));
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Negative integers are stored in two's complement.
            return Value(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return Value(value);
        }
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return Value(value != 0);
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, micro = 0;
            plist_get_date_val(node, &seconds, &micro);
            return Value(Value::Date{static_cast<double>(seconds) + static_cast<double>(micro) / 1e6});
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return Value(Value::Data{bytes ? std::string(bytes, static_cast<std::size_t>(length)) : std::string()});
        }
        default:
            return std::nullopt;
    }
}

void escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') break;  // not XML 1.0
                out += c;
        }
    }
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string isoDate(double seconds) {
    // Years 1 to 9999 only; 978307200 is 2001-01-01 in Unix time.
    constexpr double limit = 2.5e11;
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, -limit, limit);
    const std::time_t unix = static_cast<std::time_t>(std::floor(seconds)) + 978307200;
    std::tm parts{};
    gmtime_r(&unix, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour, parts.tm_min, parts.tm_sec);
}

void writeXML(std::string& out, const Value& value, int depth) {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    out += indent;
    std::visit(
        [&](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, Value::Dictionary>) {
                if (held.empty()) {
                    out += "<dict/>\n";
                    return;
                }
                out += "<dict>\n";
                for (const auto& [key, member] : held) {
                    out += indent;
                    out += "\t<key>";
                    escaped(out, key);
                    out += "</key>\n";
                    writeXML(out, member, depth + 1);
                }
                out += indent;
                out += "</dict>\n";
            } else if constexpr (std::is_same_v<T, Value::Array>) {
                if (held.empty()) {
                    out += "<array/>\n";
                    return;
                }
                out += "<array>\n";
                for (const auto& item : held) writeXML(out, item, depth + 1);
                out += indent;
                out += "</array>\n";
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += "<string>";
                escaped(out, held);
                out += "</string>\n";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += fmt::format("<integer>{}</integer>\n", held);
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(held))
                    out += "<real>nan</real>\n";
                else if (std::isinf(held))
                    out += held > 0 ? "<real>+infinity</real>\n" : "<real>-infinity</real>\n";
                else
                    out += fmt::format("<real>{}</real>\n", held);
            } else if constexpr (std::is_same_v<T, bool>) {
                out += held ? "<true/>\n" : "<false/>\n";
            } else if constexpr (std::is_same_v<T, Value::Date>) {
                out += "<date>" + isoDate(held.seconds) + "</date>\n";
            } else {
                out += "<data>" + base64(held.bytes) + "</data>\n";
            }
        },
        value.storage());
}

plist_t toNode(const Value& value) {
    return std::visit(
        [](const auto& held) -> plist_t {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, Value::Dictionary>) {
                plist_t node = plist_new_dict();
                for (const auto& [key, member] : held) plist_dict_set_item(node, key.c_str(), toNode(member));
                return node;
            } else if constexpr (std::is_same_v<T, Value::Array>) {
                plist_t node = plist_new_array();
                for (const auto& item : held) plist_array_append_item(node, toNode(item));
                return node;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return plist_new_string(held.c_str());
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return plist_new_uint(static_cast<std::uint64_t>(held));
            } else if constexpr (std::is_same_v<T, double>) {
                return plist_new_real(held);
            } else if constexpr (std::is_same_v<T, bool>) {
                return plist_new_bool(held ? 1 : 0);
            } else if constexpr (std::is_same_v<T, Value::Date>) {
                const double seconds = std::isfinite(held.seconds) ? std::clamp(held.seconds, -2.1e9, 2.1e9) : 0.0;
                const double whole = std::floor(seconds);
                return plist_new_date(static_cast<std::int32_t>(whole),
                                      static_cast<std::int32_t>((seconds - whole) * 1e6));
            } else {
                return plist_new_data(held.bytes.data(), held.bytes.size());
            }
        },
        value.storage());
}

}  // namespace

std::optional<Value> Value::read(std::string_view bytes) {
    const Node root = parse(bytes);
    if (!root) return std::nullopt;
    return fromNode(root.get());
}

std::string Value::xml() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeXML(out, *this, 0);
    out += "</plist>\n";
    return out;
}

std::string Value::binary() const {
    const Node node(toNode(*this));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node.get(), &bytes, &length);
    std::string out = bytes ? std::string(bytes, length) : std::string();
    std::free(bytes);
    return out;
}

std::optional<std::int64_t> Value::integer() const {
    if (const auto* held = std::get_if<std::int64_t>(&storage_)) return *held;
    return std::nullopt;
}

std::optional<double> Value::real() const {
    if (const auto* held = std::get_if<double>(&storage_)) return *held;
    if (const auto* held = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*held);
    return std::nullopt;
}

std::optional<bool> Value::boolean() const {
    if (const auto* held = std::get_if<bool>(&storage_)) return *held;
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    const auto* members = dictionary();
    if (!members) return nullptr;
    for (const auto& [name, value] : *members)
        if (name == key) return &value;
    return nullptr;
}

std::optional<std::string> Value::text(std::string_view key) const {
    const Value* member = find(key);
    if (!member || !member->text()) return std::nullopt;
    return *member->text();
}

}  // namespace tavrel::Plist
