#include "QVXCore/Preview/StemPreview.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tavrel::StemPreview {

std::vector<std::filesystem::path> stemFiles(const std::filesystem::path& folder) {
    static constexpr std::array<std::string_view, 5> extensions{".wav", ".wave", ".aif", ".aiff", ".caf"};
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code statusError;
        if (it->is_directory(statusError)) continue;
        const std::string extension = Text::lowercased(it->path().extension().string());
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
        files.push_back(it->path());
    }
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return Text::compareForBrowser(a.filename().string(), b.filename().string()) < 0;
    });
    return files;
}

}  // namespace tavrel::StemPreview
