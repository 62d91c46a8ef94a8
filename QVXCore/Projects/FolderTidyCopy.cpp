#include "QVXCore/Cleanup/Cleanup.h"
#include "QVXCore/Projects/FolderTidy.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <system_error>

namespace tavrel::FolderTidy {

namespace {

namespace fs = std::filesystem;

std::string targetName(const File& entry) {
    std::string name;
    if (entry.include) {
        name = entry.proposed;
        std::replace(name.begin(), name.end(), '/', '-');
        std::replace(name.begin(), name.end(), ':', '-');
        name = Text::trimmed(name, Text::Trim::blanks);
    } else {
        name = entry.currentName();
    }
    if (name.empty()) name = entry.currentName();
    return name;
}

// Empty and ".." components are left out, so a subfolder can only lead
// further into the output folder.
fs::path targetFolder(const fs::path& output, std::string_view subfolder) {
    fs::path folder = output;
    std::size_t at = 0;
    while (at <= subfolder.size()) {
        std::size_t end = subfolder.find('/', at);
        if (end == std::string_view::npos) end = subfolder.size();
        const std::string_view part = subfolder.substr(at, end - at);
        if (!part.empty() && part != ".." && part != ".") folder /= part;
        at = end + 1;
    }
    return folder;
}

}  // namespace

Result apply(const std::vector<File>& entries, const fs::path& folder) {
    Result result{folder, 0, {}};

    auto output = Cleanup::outputFolder(folder);
    if (!output) {
        result.failed.push_back("could not make the folder: " + output.error().description);
        return result;
    }
    result.folder = *output;

    for (const File& entry : entries) {
        const fs::path directory = targetFolder(*output, entry.subfolder);
        const fs::path target = directory / (targetName(entry) + entry.url.extension().string());

        std::error_code error;
        fs::create_directories(directory, error);
        // Through a hidden file: a copy that fails part-way leaves no half
        // file under a proper name, and nothing already there is replaced.
        if (!error) error = Files::copyNoReplace(entry.url, target);
        if (error) {
            result.failed.push_back(entry.url.filename().string() + ": " + error.message());
            continue;
        }
        ++result.copied;
    }
    return result;
}

}  // namespace tavrel::FolderTidy
