#include "QVXCore/ProTools/ProToolsTier.h"

#include "QVXCore/ProTools/ProToolsQuestion.h"

#include <string>
#include <vector>

namespace tavrel {

std::string_view ProToolsTier::rawValue() const {
    switch (case_) {
        case intro: return "Intro";
        case artist: return "Artist";
        case studio: return "Studio";
        case ultimate: return "Ultimate";
    }
    return "Intro";
}

std::optional<ProToolsTier> ProToolsTier::fromRawValue(std::string_view raw) {
    for (ProToolsTier tier : allCases())
        if (tier.rawValue() == raw) return tier;
    return std::nullopt;
}

const std::array<ProToolsTier, ProToolsTier::count>& ProToolsTier::allCases() {
    static constexpr std::array<ProToolsTier, count> cases{intro, artist, studio, ultimate};
    return cases;
}

int ProToolsTier::audioTrackLimit() const {
    switch (case_) {
        case intro: return 8;
        case artist: return 32;
        case studio: return 512;
        case ultimate: return 2048;
    }
    return 8;
}

std::optional<ProToolsTier> ProToolsTier::fromWindowTitle(std::string_view title) {
    if (title == "Dashboard" || !ProToolsQuestion::matchesMainWindowTitle(title)) return std::nullopt;
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= title.size()) {
        std::size_t end = title.find(' ', start);
        if (end == std::string_view::npos) end = title.size();
        if (end > start) words.push_back(title.substr(start, end - start));
        start = end + 1;
    }
    if (words.size() < 3) return std::nullopt;
    return fromRawValue(words[2]);
}

}  // namespace tavrel

void nlohmann::adl_serializer<tavrel::ProToolsTier>::to_json(json& j, tavrel::ProToolsTier tier) {
    j = std::string(tier.rawValue());
}

tavrel::ProToolsTier nlohmann::adl_serializer<tavrel::ProToolsTier>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    auto decoded = text ? tavrel::ProToolsTier::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a Pro Tools edition: " + j.dump(), &j);
    return *decoded;
}
