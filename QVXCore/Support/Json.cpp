#include "QVXCore/Support/Json.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrel::Json {

namespace {

constexpr double kMaxExactInteger = 9007199254740992.0;  // 2^53
constexpr std::int64_t kReferenceEpochSeconds = 978307200;  // 2001-01-01 in Unix time
// Deeper documents are refused: every walk over a value recurses.
constexpr int kMaxDepth = 512;

bool isWholeDouble(const Value& value) {
    if (!value.is_number_float()) return false;
    double d = value.get<double>();
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= kMaxExactInteger;
}

bool needsRewrite(const Value& value) {
    switch (value.type()) {
        case Value::value_t::number_float:
            return isWholeDouble(value);
        case Value::value_t::object:
        case Value::value_t::array:
            for (const auto& element : value)
                if (needsRewrite(element)) return true;
            return false;
        default:
            return false;
    }
}

// Whole doubles become integers so they are written without ".0".
Value rewritten(const Value& value) {
    switch (value.type()) {
        case Value::value_t::number_float:
            if (isWholeDouble(value)) return static_cast<std::int64_t>(value.get<double>());
            return value;
        case Value::value_t::object: {
            Value out = Value::object();
            for (const auto& [key, element] : value.items()) out[key] = rewritten(element);
            return out;
        }
        case Value::value_t::array: {
            Value out = Value::array();
            for (const auto& element : value) out.push_back(rewritten(element));
            return out;
        }
        default:
            return value;
    }
}

// Nesting depth of a JSON text, counted outside strings; stops early once
// the limit is passed.
bool tooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string dump(const Value& value, bool pretty) {
    const int indent = pretty ? 2 : -1;
    // Invalid UTF-8 in a string is replaced rather than thrown.
    const auto handler = Value::error_handler_t::replace;
    if (!needsRewrite(value)) return value.dump(indent, ' ', false, handler);
    return rewritten(value).dump(indent, ' ', false, handler);
}

std::optional<Value> parse(std::string_view text) {
    if (tooDeep(text)) return std::nullopt;
    Value value = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Whole seconds and the fraction are converted apart: nanoseconds since 1970
// do not fit a double's 53 bits exactly.
double toReferenceSeconds(platform::WallTime time) {
    using namespace std::chrono;
    // Near the clock's ends (the distant past stands for "no date") the
    // shift to 2001 would overflow; there a double is exact enough.
    const auto sinceEpoch = time.time_since_epoch();
    if (sinceEpoch < seconds{kReferenceEpochSeconds} + platform::WallTime::duration::min() + seconds{2})
        return duration<double>(sinceEpoch).count() - static_cast<double>(kReferenceEpochSeconds);
    const auto sinceReference = sinceEpoch - seconds{kReferenceEpochSeconds};
    const auto whole = floor<seconds>(sinceReference);
    return static_cast<double>(whole.count()) + duration<double>(sinceReference - whole).count();
}

platform::WallTime fromReferenceSeconds(double value) {
    using namespace std::chrono;
    using Tick = platform::WallTime::duration;
    if (std::isnan(value)) value = 0;
    // Clamp to what the clock can hold (about 1678 to 2262).
    const double unix = value + static_cast<double>(kReferenceEpochSeconds);
    const double limit = duration<double>(Tick::max()).count() * 0.999;
    if (unix >= limit) return platform::WallTime::max();
    if (unix <= -limit) return platform::WallTime::min();
    const double whole = std::floor(value);
    const auto fraction = round<Tick>(duration<double>(value - whole));
    return platform::WallTime{seconds{static_cast<std::int64_t>(whole) + kReferenceEpochSeconds} + fraction};
}

Value enumCase(const std::string& name, std::initializer_list<Value> payloads) {
    Value fields = Value::object();
    std::size_t index = 0;
    for (const auto& payload : payloads) fields["_" + std::to_string(index++)] = payload;
    Value out = Value::object();
    out[name] = std::move(fields);
    return out;
}

}  // namespace tavrel::Json
