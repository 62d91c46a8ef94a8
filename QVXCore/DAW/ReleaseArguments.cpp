#include "QVXCore/DAW/ReleaseArguments.h"

namespace tavrel::ReleaseArguments {

const std::set<std::string, std::less<>>& allowed() {
    static const std::set<std::string, std::less<>> flags{"--render-icon"};
    return flags;
}

std::optional<std::string> firstRefused(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.starts_with("--") && !allowed().contains(argument)) return argument;
    }
    return std::nullopt;
}

int refuse(std::string_view argument, std::ostream& err) {
    std::string line(argument);
    line += " is not available in this build.\n";
    err.write(line.data(), static_cast<std::streamsize>(line.size()));
    err.flush();
    return refusedStatus;
}

}  // namespace tavrel::ReleaseArguments
