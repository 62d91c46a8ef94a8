#include "QVXCore/Delivery/BlankStem.h"

#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace BlankStem {

std::optional<std::string> Verdict::reason() const {
    switch (kind) {
    case playing: return std::nullopt;
    case silent: return "nothing on it";
    case onlyFloor: {
        const double rounded = std::round(floorDb);
        const std::string number = fmt::format("{:.0f}", std::fabs(rounded));
        return fmt::format("only a noise floor, about {}{} dBFS", rounded < 0 ? "\u2212" : "", number);
    }
    }
    return std::nullopt;
}

Verdict verdict(const std::vector<float>& windowLevelsDb, double peakDb) {
    if (peakDb < -70) return Verdict::makeSilent();
    std::vector<float> audible;
    for (float level : windowLevelsDb) {
        if (level > -100) audible.push_back(level);
    }
    if (audible.empty()) return Verdict::makeSilent();
    std::sort(audible.begin(), audible.end());
    const double loudest = audible.back();
    const double median = audible[audible.size() / 2];
    if (loudest < -50 && loudest - median <= 10) return Verdict::makeOnlyFloor(median);
    return Verdict::makePlaying();
}

}  // namespace BlankStem

bool removeOrTrash(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::exists(status)) return true;
    if (std::filesystem::remove(path, error) && !error) return true;
    return Files::moveToTrash(path).has_value();
}

}  // namespace tavrel
