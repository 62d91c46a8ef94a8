#include "QVXCore/Cleanup/Cleanup.h"
#include "QVXCore/Projects/FolderTidy.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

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

std::error_code lastError() { return {errno, std::generic_category()}; }

// Copies through a hidden file beside the target and gives it the target's
// name only while that name is free: a copy that fails part-way leaves no
// half file under a proper name, and nothing in the folder is replaced.
std::error_code copyWithoutReplacing(const fs::path& source, const fs::path& target) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) return std::make_error_code(std::errc::file_exists);

    std::string temporary = (target.parent_path() / ".tavrel-copy-XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return lastError();
    ::close(fd);

    error.clear();
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
    if (!error && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        error = lastError();
        // A file system that cannot refuse a rename by itself: a hard link
        // never replaces either.
        if (error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
            error == std::errc::not_supported) {
            error = ::link(temporary.c_str(), target.c_str()) == 0 ? std::error_code{} : lastError();
        }
    }
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return error;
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
        if (!error) error = copyWithoutReplacing(entry.url, target);
        if (error) {
            result.failed.push_back(entry.url.filename().string() + ": " + error.message());
            continue;
        }
        ++result.copied;
    }
    return result;
}

}  // namespace tavrel::FolderTidy
