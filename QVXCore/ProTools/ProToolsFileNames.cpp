#include "QVXCore/ProTools/ProToolsFileNames.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace tavrel::ProToolsFileNames {

std::string fileSafeName(std::string_view name)
{
    static const Text::Regex separators("[/:]");
    std::string safe = Text::trimmed(separators.replaceAll(name, "-"), Text::Trim::spacesAndTabs);
    return safe.empty() ? std::string("Untitled") : safe;
}

std::string freeBaseName(std::string_view base, const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());

    auto taken = [&](const std::string& candidate) {
        const std::string prefix = candidate + ".";
        return std::ranges::any_of(names, [&](const std::string& n) { return n.starts_with(prefix); });
    };
    std::string candidate(base);
    for (int number = 2; taken(candidate); ++number) candidate = fmt::format("{} {}", base, number);
    return candidate;
}

}  // namespace tavrel::ProToolsFileNames
