#include "QVXCore/Update/UpdateArrival.h"

#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tavrel::Update {

namespace {

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        std::string one = Text::prefixCharacters(text, 1);
        if (one.empty()) break;
        text.remove_prefix(one.size());
        out.push_back(std::move(one));
    }
    return out;
}

UChar32 firstScalar(const std::string& character) {
    UChar32 c = U_SENTINEL;
    int32_t at = 0;
    U8_NEXT(character.data(), at, int32_t(character.size()), c);
    return c;
}

bool isNumeric(const std::string& character) {
    const UChar32 c = firstScalar(character);
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<int> wholeValue(const std::string& character) {
    const UChar32 c = firstScalar(character);
    if (c < 0) return std::nullopt;
    const double value = u_getNumericValue(c);
    if (value == U_NO_NUMERIC_VALUE || value != double(int64_t(value))) return std::nullopt;
    return int(value);
}

}  // namespace

std::vector<UpdateArrival::Column> UpdateArrival::columns() const {
    const auto now = characters(to);
    std::vector<std::string> before;
    bool rolls = false;
    if (from) {
        before = characters(*from);
        rolls = before.size() == now.size();
        for (std::size_t i = 0; rolls && i < now.size(); ++i) {
            const bool a = isNumeric(before[i]), b = isNumeric(now[i]);
            rolls = (a && b) || (!a && !b && before[i] == now[i]);
        }
    }
    std::vector<Column> out;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto& c = now[i];
        if (!(c.size() == 1 && c[0] >= '0' && c[0] <= '9')) {
            out.push_back(Fixed{c});
            continue;
        }
        Digit digit{0, c[0] - '0', true};
        if (rolls) {
            if (auto old = wholeValue(before[i])) {
                digit.from = *old;
                digit.rolls = *old != digit.to;
            }
        }
        out.push_back(digit);
    }
    return out;
}

std::optional<UpdateArrival> UpdateArrival::atLaunch(const std::optional<UpdateArrival>& pending, const std::string& current,
                                                     const std::optional<std::string>& shown,
                                                     std::optional<double> sinceUpdate) {
    if (pending && pending->to == current) return pending;
    if (shown == current) return std::nullopt;
    if (sinceUpdate && *sinceUpdate >= 0 && *sinceUpdate < recentWindow) return UpdateArrival{std::nullopt, current, {}};
    return std::nullopt;
}

Json::Value UpdateArrival::toJson() const {
    Json::Value out{{"to", to}, {"notes", notes}};
    Json::setOptional(out, "from", from);
    return out;
}

std::optional<UpdateArrival> UpdateArrival::fromJson(const Json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    auto to = value.find("to");
    auto notes = value.find("notes");
    if (to == value.end() || !to->is_string() || notes == value.end() || !notes->is_array()) return std::nullopt;
    UpdateArrival arrival;
    arrival.to = to->get<std::string>();
    for (const auto& line : *notes) {
        if (!line.is_string()) return std::nullopt;
        arrival.notes.push_back(line.get<std::string>());
    }
    if (auto from = value.find("from"); from != value.end() && !from->is_null()) {
        if (!from->is_string()) return std::nullopt;
        arrival.from = from->get<std::string>();
    }
    return arrival;
}

}  // namespace tavrel::Update
