#include "QVXCore/Cloud/CloudUploadPlan.h"

#include "QVXCore/Support/Text.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace tavrel::CloudUploadPlan {

namespace {

bool isHidden(const fs::path& path) { return path.filename().string().starts_with("."); }

// Folders the file browser shows as one item; their insides are not
// uploaded one by one.
bool isPackage(const fs::path& folder) {
    static const std::set<std::string> extensions = {".logicx", ".band",   ".app",       ".bundle", ".component",
                                                     ".vst",    ".vst3",   ".aaxplugin", ".plugin", ".framework",
                                                     ".rtfd",   ".pkg",    ".key",       ".pages",  ".numbers"};
    return extensions.contains(Text::lowercased(folder.extension().string()));
}

std::string resolved(const fs::path& path) {
    std::error_code error;
    auto out = fs::canonical(path, error);
    return error ? fs::absolute(path, error).lexically_normal().string() : out.string();
}

// Regular files under `folder`, hidden ones (and hidden folders) skipped,
// sorted by path text.
std::vector<fs::path> regularFiles(const fs::path& folder, bool intoPackages) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return files;
    for (auto end = fs::recursive_directory_iterator(); walk != end; walk.increment(error)) {
        if (error) break;
        const auto& entry = *walk;
        std::error_code statusError;
        const auto status = entry.symlink_status(statusError);
        if (isHidden(entry.path())) {
            if (fs::is_directory(status)) walk.disable_recursion_pending();
            continue;
        }
        if (fs::is_directory(status)) {
            if (!intoPackages && isPackage(entry.path())) walk.disable_recursion_pending();
            continue;
        }
        if (!statusError && fs::is_regular_file(status)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    return files;
}

std::string relativeSafePath(const fs::path& root, const fs::path& file) {
    const std::string rootText = resolved(root);
    const std::string fileText = resolved(file);
    std::string rest = fileText.size() > rootText.size() ? fileText.substr(rootText.size() + 1) : std::string();
    std::string out;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t slash = std::min(rest.find('/', start), rest.size());
        if (slash > start) {
            if (!out.empty()) out += '/';
            out += safeName(std::string_view(rest).substr(start, slash - start));
        }
        start = slash + 1;
    }
    return out;
}

}  // namespace

std::string safeName(std::string_view name) {
    std::string out;
    int32_t offset = 0;
    const int32_t length = static_cast<int32_t>(name.size());
    while (offset < length) {
        const int32_t start = offset;
        UChar32 c;
        U8_NEXT(name.data(), offset, length, c);
        if (c < 0) {
            out += '-';  // a broken byte sequence cannot be part of a name
        } else if (c == '/' || c == '\\' || u_charType(c) == U_CONTROL_CHAR) {
            out += '-';
        } else {
            out.append(name.data() + start, static_cast<std::size_t>(offset - start));
        }
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out.empty() ? std::string("untitled") : out;
}

std::string remotePath(std::string_view path, const std::optional<std::string>& root) {
    if (!root) return std::string(path);
    std::string base = *root;
    if (!base.empty() && base.back() == '/') base.pop_back();
    if (path == appFolder) return base.empty() ? std::string("/") : base;
    if (path.starts_with(std::string(appFolder) + "/")) return base + std::string(path.substr(appFolder.size()));
    return std::string(path);
}

std::string datedFolderName(std::string_view name, platform::WallTime date, std::string_view timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(
        timeZone.empty() ? icu::TimeZone::createDefault()
                         : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                               icu::StringPiece(timeZone.data(), static_cast<int32_t>(timeZone.size())))));
    icu::GregorianCalendar calendar(zone.release(), icu::Locale("en_US_POSIX"), status);
    const double millis =
        std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    calendar.setTime(millis, status);
    const auto field = [&](UCalendarDateFields which) { return calendar.get(which, status); };
    const int year = field(UCAL_EXTENDED_YEAR), month = field(UCAL_MONTH) + 1, day = field(UCAL_DATE),
              hour = field(UCAL_HOUR_OF_DAY), minute = field(UCAL_MINUTE);
    return fmt::format("{}/{}/{:04}-{:02}-{:02} {:02}.{:02}", appFolder, safeName(name), year, month, day, hour,
                       minute);
}

std::vector<Item> items(const std::optional<fs::path>& stemsFolder, const std::optional<fs::path>& masterFolder,
                        const std::vector<fs::path>& masterFiles) {
    std::vector<Item> out;
    std::set<std::string> seen;
    const std::pair<const std::optional<fs::path>*, const char*> folders[] = {{&stemsFolder, "stems"},
                                                                              {&masterFolder, "master"}};
    for (const auto& [folder, prefix] : folders) {
        if (!*folder) continue;
        for (const auto& file : regularFiles(**folder, false)) {
            if (!seen.insert(resolved(file)).second) continue;
            out.push_back({file, std::string(prefix) + "/" + relativeSafePath(**folder, file)});
        }
    }
    for (const auto& file : masterFiles) {
        if (!seen.insert(resolved(file)).second) continue;
        out.push_back({file, "master/" + safeName(file.filename().string())});
    }
    return out;
}

std::string itemName(const fs::path& url) {
    std::error_code error;
    fs::path name = url.filename();
    if (name.empty()) name = url.parent_path().filename();
    if (fs::is_directory(url, error)) return name.string();
    return name.stem().string();
}

std::string summaryName(const fs::path& first, const std::vector<fs::path>& all) {
    const std::string name = itemName(first);
    if (all.size() == 1) return name;
    return name + " + " + std::to_string(all.empty() ? 0 : all.size() - 1) + " more";
}

}  // namespace tavrel::CloudUploadPlan

namespace tavrel {

namespace {

void visit(const fs::path& url, const std::vector<std::string>& parent, FolderUploadPlan& plan,
           std::set<std::string>& ancestors) {
    if (url.filename().string().starts_with(".")) return;
    std::error_code error;
    const auto status = fs::status(url, error);
    if (error || !fs::exists(status)) return;
    if (fs::is_directory(status)) {
        // A link back into a folder being walked would never end.
        const std::string real = fs::canonical(url, error).string();
        if (error || ancestors.contains(real)) return;
        auto path = parent;
        path.push_back(url.filename().string());
        plan.folders.push_back(path);
        std::vector<fs::path> children;
        for (fs::directory_iterator it(url, error), end; !error && it != end; it.increment(error))
            children.push_back(it->path());
        std::stable_sort(children.begin(), children.end(), [](const fs::path& a, const fs::path& b) {
            return Text::compareForBrowser(a.filename().string(), b.filename().string()) < 0;
        });
        ancestors.insert(real);
        for (const auto& child : children) visit(child, path, plan, ancestors);
        ancestors.erase(real);
        return;
    }
    const auto size = fs::file_size(url, error);
    plan.files.push_back({url, parent, error ? 0 : static_cast<std::int64_t>(size)});
}

}  // namespace

FolderUploadPlan FolderUploadPlan::walk(const std::vector<fs::path>& chosen) {
    FolderUploadPlan plan;
    std::set<std::string> ancestors;
    for (const auto& root : chosen) visit(root, {}, plan, ancestors);
    return plan;
}

std::int64_t FolderUploadPlan::totalBytes() const {
    std::int64_t total = 0;
    for (const auto& file : files) total += file.bytes;
    return total;
}

std::pair<std::string, std::vector<CloudUploadPlan::Item>> FolderUploadPlan::make(const std::vector<fs::path>& chosen) {
    std::vector<fs::path> kept;
    for (const auto& url : chosen)
        if (!url.filename().string().starts_with(".")) kept.push_back(url);
    std::vector<CloudUploadPlan::Item> items;
    std::set<std::string> used;
    const auto add = [&](const fs::path& local, const std::string& remote) {
        std::string candidate = remote;
        if (used.contains(candidate)) {
            const auto slash = remote.rfind('/');
            const auto dot = remote.rfind('.');
            const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
            const std::string stem = hasExtension ? remote.substr(0, dot) : remote;
            const std::string extension = hasExtension ? remote.substr(dot + 1) : std::string();
            for (int number = 2; used.contains(candidate); ++number)
                candidate = stem + " " + std::to_string(number) + (extension.empty() ? "" : "." + extension);
        }
        used.insert(candidate);
        items.push_back({local, candidate});
    };
    for (const auto& url : kept) {
        std::error_code error;
        const bool folder = fs::is_directory(url, error) && !error;
        const std::string prefix =
            kept.size() == 1 ? std::string() : CloudUploadPlan::safeName(url.filename().string()) + "/";
        if (!folder) {
            add(url, CloudUploadPlan::safeName(url.filename().string()));
            continue;
        }
        for (const auto& file : CloudUploadPlan::regularFiles(url, true))
            add(file, prefix + CloudUploadPlan::relativeSafePath(url, file));
    }
    const std::string name = kept.empty() ? "untitled" : CloudUploadPlan::summaryName(kept.front(), kept);
    return {name, items};
}

}  // namespace tavrel
