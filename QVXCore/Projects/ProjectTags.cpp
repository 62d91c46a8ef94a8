#include "QVXCore/Projects/ProjectTags.h"

#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/xattr.h>

namespace tavrel::ProjectTags {

namespace fs = std::filesystem;

namespace {

constexpr char separator = ',';

// The pieces between white space, by Unicode's white-space property.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0, start = -1;
    while (i < length) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space && start >= 0) {
            out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            start = -1;
        } else if (!space && start < 0) {
            start = at;
        }
    }
    if (start >= 0) out.push_back(text.substr(static_cast<std::size_t>(start)));
    return out;
}

bool containsIgnoringCase(const std::vector<std::string>& tags, const std::string& lowered) {
    return std::ranges::any_of(tags, [&](const std::string& tag) { return Text::lowercased(tag) == lowered; });
}

}  // namespace

std::vector<std::string> tags(const fs::path& file) {
    std::string value;
    while (true) {
        const ssize_t size = ::getxattr(file.c_str(), attribute, nullptr, 0);
        if (size <= 0) return {};
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::getxattr(file.c_str(), attribute, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            break;
        }
        if (errno != ERANGE) return {};  // ERANGE: it grew meanwhile
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        auto end = value.find(separator, start);
        if (end == std::string::npos) end = value.size();
        if (end > start) out.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::expected<void, std::error_code> setTags(const std::vector<std::string>& tags, const fs::path& file) {
    std::string value;
    for (const auto& tag : tags) {
        if (tag.empty() || tag.find(separator) != std::string::npos)
            return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        if (!value.empty()) value += separator;
        value += tag;
    }
    if (value.empty()) {
        if (::removexattr(file.c_str(), attribute) == 0 || errno == ENODATA) return {};
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (::setxattr(file.c_str(), attribute, value.data(), value.size(), 0) != 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

std::optional<std::string> problem(std::string_view typed) {
    if (typed.find(separator) != std::string_view::npos) return "A tag can\u2019t contain a comma.";
    return std::nullopt;
}

std::optional<std::string> clean(std::string_view typed) {
    if (problem(typed)) return std::nullopt;
    std::string joined;
    for (const auto piece : pieces(typed)) {
        if (!joined.empty()) joined += ' ';
        joined += piece;
    }
    if (joined.empty()) return std::nullopt;
    return Text::prefixCharacters(joined, maximumLength);
}

std::vector<std::string> adding(std::string_view typed, const std::vector<std::string>& tags) {
    const auto tag = clean(typed);
    if (!tag || containsIgnoringCase(tags, Text::lowercased(*tag))) return tags;
    auto out = tags;
    out.push_back(*tag);
    return out;
}

std::vector<std::string> suggestions(const std::vector<std::vector<std::string>>& allTags,
                                     const std::vector<std::string>& current, std::size_t limit) {
    std::map<std::string, std::size_t> counts;  // exact text; the map keeps text order for ties
    for (const auto& list : allTags)
        for (const auto& tag : list) ++counts[tag];
    std::vector<std::pair<std::string, std::size_t>> counted(counts.begin(), counts.end());
    std::ranges::stable_sort(counted, [](const auto& a, const auto& b) { return a.second > b.second; });

    std::vector<std::string> ordered;
    for (auto& [tag, count] : counted) ordered.push_back(std::move(tag));
    ordered.insert(ordered.end(), defaults().begin(), defaults().end());

    std::vector<std::string> out;
    std::vector<std::string> takenLowered;
    for (auto& tag : ordered) {
        if (out.size() >= limit) break;
        const auto lowered = Text::lowercased(tag);
        if (containsIgnoringCase(current, lowered)) continue;
        if (std::ranges::find(takenLowered, lowered) != takenLowered.end()) continue;
        takenLowered.push_back(lowered);
        out.push_back(std::move(tag));
    }
    return out;
}

const std::vector<std::string>& defaults() {
    static const std::vector<std::string> tags{"mixing session", "mastering", "demo", "final", "stems sent"};
    return tags;
}

}  // namespace tavrel::ProjectTags
