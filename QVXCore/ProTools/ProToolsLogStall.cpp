#include "QVXCore/ProTools/ProToolsLog.h"

#include "Platform/Session/UserSession.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <unicode/ustring.h>

#include <chrono>
#include <system_error>
#include <vector>

namespace tavrel::ProToolsLog {

namespace fs = std::filesystem;

namespace {

// Invalid byte sequences become U+FFFD.
std::string repairedUTF8(std::string_view bytes) {
    if (bytes.empty()) return {};
    UErrorCode error = U_ZERO_ERROR;
    std::vector<UChar> wide(bytes.size() + 1);
    int32_t wideLength = 0;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &error);
    if (U_FAILURE(error)) return {};
    std::string out(static_cast<std::size_t>(wideLength) * 3 + 1, '\0');
    int32_t outLength = 0;
    error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, wide.data(), wideLength, &error);
    if (U_FAILURE(error)) return {};
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

std::optional<fs::file_time_type> modified(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

double secondsSince(fs::file_time_type time, platform::WallTime now) {
    const auto wall = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(now - wall).count();
}

}  // namespace

fs::path folder() { return Places::inHome("Library/Logs/Avid"); }

std::optional<fs::path> newestLog(const fs::path& logFolder) {
    std::optional<fs::path> best;
    std::optional<fs::file_time_type> bestTime;
    std::error_code ec;
    for (fs::directory_iterator it(logFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (!path.filename().string().starts_with("Pro_Tools_") || path.extension() != ".txt") continue;
        const auto time = modified(path).value_or(fs::file_time_type::min());
        if (!best || *bestTime < time) best = path, bestTime = time;
    }
    return best;
}

std::optional<std::string> stalledPlugin(const std::optional<fs::path>& log, platform::WallTime now, double threshold) {
    if (!log) return std::nullopt;
    const auto time = modified(*log);
    if (!time || secondsSince(*time, now) < threshold) return std::nullopt;
    const auto tail = Files::readTail(*log, tailBytes);
    if (!tail) return std::nullopt;
    return pluginBeingLoaded(repairedUTF8(*tail));
}

std::optional<std::string> pluginBeingLoaded(std::string_view text) {
    static const Text::Regex lineExpression("[^\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]+");
    static const Text::Regex nameExpression("name: \"([^\"]+)\"");
    static const Text::Regex trackExpression("track \"([^\"]+)\"");
    const auto repaired = repairedUTF8(text);
    std::vector<std::string> lines;
    for (const auto& match : lineExpression.searchAll(repaired))
        if (match.groups[0]) lines.push_back(*match.groups[0]);
    if (lines.empty()) return std::nullopt;
    const auto& last = lines.back();
    if (last.find("InstantiatePlugIn") == std::string::npos && last.find("loading plugin DLL") == std::string::npos)
        return std::nullopt;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->find("InstantiatePlugIn") == std::string::npos) continue;
        const auto name = nameExpression.search(*line);
        if (!name || !name->groups[1]) return std::nullopt;
        const auto track = trackExpression.search(*line);
        if (track && track->groups[1]) return *name->groups[1] + " on \"" + *track->groups[1] + "\"";
        return *name->groups[1];
    }
    return std::nullopt;
}

bool screenIsLocked() { return platform::userSession().isScreenLocked(); }

std::optional<std::string> pluginStallProblem() {
    if (screenIsLocked())
        return "The Mac's screen is locked, so what Pro Tools is asking can't be seen or answered. Unlock the Mac "
               "(or open the session once by hand to answer it), then run again.";
    const auto plugin = stalledPlugin(newestLog(folder()), platform::clock().now(), stallSeconds);
    if (!plugin) return std::nullopt;
    return "Pro Tools stopped while loading the plug-in " + *plugin +
           " \u2014 it may be waiting in a window of its own. Answer it in Pro Tools, or remove the plug-in, then "
           "run again.";
}

}  // namespace tavrel::ProToolsLog
