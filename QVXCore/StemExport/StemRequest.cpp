#include "QVXCore/StemExport/StemRequest.h"

#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <system_error>

namespace tavrel {
namespace fs = std::filesystem;

namespace {

std::string dashed(std::string_view trackName) {
    std::string out(trackName);
    for (char& ch : out)
        if (ch == '/' || ch == ':') ch = '-';
    return out;
}

void makeFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
}

// A path the bounce listed inside the project; nothing absolute or climbing
// out of it.
bool staysInside(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

// One plain file name: no folders, not "." or "..".
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Past this many taken names something else is wrong with the folder.
constexpr int kMaxNumberedNames = 10000;

}  // namespace

bool StemRequest::isAudioName(const fs::path& path) {
    std::string extension = path.extension().string();
    if (extension.empty()) return false;
    extension = Text::lowercased(std::string_view(extension).substr(1));
    return extension == "wav" || extension == "aif" || extension == "aiff" || extension == "caf";
}

std::set<std::string> StemRequest::wantedForms(const std::vector<std::string>& keep) {
    std::set<std::string> wanted;
    for (const auto& name : keep) wanted.merge(StemVerifier::nameVariants(name));
    return wanted;
}

bool StemRequest::belongs(std::string_view baseName, const std::set<std::string>& wanted) {
    if (wanted.contains(StemVerifier::matchKey(baseName))) return true;
    static const Text::Regex numberSuffix("_[0-9]+$");
    return wanted.contains(StemVerifier::matchKey(numberSuffix.replaceAll(baseName, "")));
}

std::vector<std::string> StemRequest::setAsideOthers(const fs::path& folder, const std::vector<std::string>& keep,
                                                     const DeliverySpec& spec, std::string_view asideFolder) {
    const auto wanted = wantedForms(keep);
    const fs::path aside = folder / std::string(asideFolder);
    std::vector<std::string> moved;
    for (const auto& file : StemVerifier::deliveryFiles(folder, spec)) {
        if (belongs(file.stem().string(), wanted)) continue;
        makeFolder(aside);
        // Never over a file of the same name already set aside.
        if (Files::moveNoReplace(file, aside / file.filename())) moved.push_back(file.filename().string());
    }
    return moved;
}

std::map<std::string, fs::path> StemRequest::collectPrinted(const std::vector<BounceStep>& steps,
                                                            const fs::path& project, const fs::path& destination) {
    makeFolder(destination);
    std::map<std::string, fs::path> copies;
    for (const auto& step : steps) {
        if (!step.bounced || !step.nowAudio) continue;
        const std::string* printed = nullptr;
        for (const auto& file : step.newFiles)
            if (isAudioName(file)) {
                printed = &file;
                break;
            }
        if (!printed || !staysInside(*printed)) continue;

        const fs::path source = project / *printed;
        const std::string base = dashed(step.track);
        const std::string extension = fs::path(*printed).extension().string();
        for (int n = 1; n <= kMaxNumberedNames; ++n) {
            const fs::path target =
                destination / (n == 1 ? base + extension : base + " " + std::to_string(n) + extension);
            const std::error_code error = Files::copyNoReplace(source, target);
            if (!error) {
                copies.insert_or_assign(step.track, target);
                break;
            }
            if (error != std::errc::file_exists) break;
        }
    }
    return copies;
}

std::vector<fs::path> StemRequest::copyAudioFiles(const std::vector<std::string>& names, const fs::path& source,
                                                  const fs::path& destination) {
    makeFolder(destination);
    std::vector<fs::path> copies;
    for (const auto& name : names) {
        if (!isPlainName(name)) continue;
        const fs::path from = source / name;
        if (!isAudioName(from)) continue;
        const fs::path target = destination / from.filename();
        if (!Files::copyNoReplace(from, target)) copies.push_back(target);
    }
    return copies;
}

}  // namespace tavrel
