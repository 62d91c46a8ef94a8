#include "QVXCore/Diagnostics/EnvironmentInfo.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"
#include "Platform/System/Clock.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#ifndef TAVREL_APP_VERSION
#define TAVREL_APP_VERSION ""
#endif

namespace tavrel {

std::string EnvironmentInfo::osVersionFrom(std::string_view osRelease) {
    static const Text::Regex line(R"((?m)^VERSION_ID=["']?([0-9]+)(?:\.([0-9]+))?(?:\.([0-9]+))?)");
    const auto match = line.search(osRelease);
    if (!match) return "0.0.0";
    auto part = [&](std::size_t i) {
        const auto& group = match->groups[i];
        if (!group || group->empty()) return std::string("0");
        // Without leading zeros, as a number is written.
        const auto first = group->find_first_not_of('0');
        return first == std::string::npos ? std::string("0") : group->substr(first);
    };
    return fmt::format("{}.{}.{}", part(1), part(2), part(3));
}

std::string EnvironmentInfo::currentOSVersion() {
    const auto text = Files::read("/etc/os-release");
    return osVersionFrom(text ? std::string_view(*text) : std::string_view());
}

std::string EnvironmentInfo::currentAppVersion() {
    const std::string_view built = TAVREL_APP_VERSION;
    return built.empty() ? "dev" : std::string(built);
}

std::vector<std::string> EnvironmentInfo::languagesFrom(const std::optional<std::string>& language,
                                                        const std::optional<std::string>& lang) {
    auto tag = [](std::string_view entry) -> std::optional<std::string> {
        entry = entry.substr(0, entry.find_first_of(".@"));
        if (entry.empty() || entry == "C" || entry == "POSIX") return std::nullopt;
        std::string out(entry);
        for (char& c : out)
            if (c == '_') c = '-';
        return out;
    };
    std::vector<std::string> out;
    auto add = [&](std::string_view list) {
        std::size_t start = 0;
        while (start <= list.size() && out.size() < 4) {
            const auto end = std::min(list.find(':', start), list.size());
            if (auto t = tag(list.substr(start, end - start)); t && std::ranges::find(out, *t) == out.end())
                out.push_back(*t);
            start = end + 1;
        }
    };
    if (language && !language->empty()) add(*language);
    if (out.empty() && lang) add(*lang);
    return out;
}

std::string EnvironmentInfo::buildArchitecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

EnvironmentInfo EnvironmentInfo::current() {
    auto env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(platform::clock().now());
    return {currentOSVersion(), currentAppVersion(), buildArchitecture(), languagesFrom(env("LANGUAGE"), env("LANG")),
            fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", now)};
}

void to_json(Json::Value& json, const EnvironmentInfo& info) {
    json = {{"osVersion", info.osVersion},
            {"appVersion", info.appVersion},
            {"architecture", info.architecture},
            {"systemLanguages", info.systemLanguages},
            {"generatedAt", info.generatedAt}};
}

void from_json(const Json::Value& json, EnvironmentInfo& info) {
    json.at("osVersion").get_to(info.osVersion);
    json.at("appVersion").get_to(info.appVersion);
    json.at("architecture").get_to(info.architecture);
    json.at("systemLanguages").get_to(info.systemLanguages);
    json.at("generatedAt").get_to(info.generatedAt);
}

}  // namespace tavrel
