#include "QVXCore/Songs/SongIndex.h"

#include "QVXCore/Support/Text.h"

namespace tavrel::SongIndex {

std::string normalizedTitle(std::string_view title) {
    const std::string lower = Text::lowercased(title);
    std::string out;
    std::string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!out.empty()) out.push_back(' ');
        out += piece;
        piece.clear();
    };
    for (const char c : lower) {
        if (c == ' ' || c == '_' || c == '-' || c == '\t') flush();
        else piece.push_back(c);
    }
    flush();
    return out;
}

}  // namespace tavrel::SongIndex
