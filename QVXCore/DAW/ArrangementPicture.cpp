#include "QVXCore/DAW/ArrangementPicture.h"

#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace tavrel::ArrangementPicture {

std::uint64_t pathHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::filesystem::path cacheFolder() {
    if (const char* folder = std::getenv("TAVREL_PICTURE_CACHE"); folder && *folder) return folder;
    return Places::productCaches() / "Arrangement Pictures";
}

std::optional<std::string> decodedProToolsSession(std::string_view data) {
    if (data.size() <= 20) return std::nullopt;
    const auto format = static_cast<unsigned char>(data[18]);
    if (format != 1 && format != 5) return std::nullopt;
    // The session encodings are not known to this reader yet, so no
    // decoding fits and nothing is guessed.
    return std::nullopt;
}

std::vector<PTBlock> proToolsBlocks(std::string_view decoded) {
    if (decoded.size() < 32) return {};
    // Nothing decodes yet, and the block layout is not known to this reader;
    // callers take their paths for an unreadable session.
    return {};
}

std::vector<std::string> outputNamesInPlainBytes(std::string_view plain) {
    static const Text::Regex outputName(R"(^[A-Za-z0-9][A-Za-z0-9 /&._+()-]{0,38}( L/R|[ ]\d{1,2}-\d{1,2})$)");
    std::map<std::string, int> counts;
    std::size_t i = 0;
    while (i < plain.size()) {
        auto printable = [&](std::size_t at) {
            const auto byte = static_cast<unsigned char>(plain[at]);
            return byte >= 0x20 && byte <= 0x7E;
        };
        if (!printable(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < plain.size() && printable(end)) ++end;
        if (end - i >= 3) {
            const std::string_view run = plain.substr(i, end - i);
            if (outputName.fullMatch(run)) ++counts[std::string(run)];
        }
        i = end;
    }
    std::vector<std::pair<std::string, int>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> names;
    names.reserve(ranked.size());
    for (auto& [name, count] : ranked) names.push_back(std::move(name));
    return names;
}

std::vector<std::string> proToolsOutputNames(std::string_view sessionFile) {
    auto plain = decodedProToolsSession(sessionFile);
    if (!plain) return {};
    return outputNamesInPlainBytes(*plain);
}

}  // namespace tavrel::ArrangementPicture
