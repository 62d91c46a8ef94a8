#include "QVXCore/Projects/ProjectLibraryCache.h"

#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

namespace tavrel::ProjectLibraryCache {

namespace fs = std::filesystem;

namespace {

// Far more than any library; a larger file is not ours.
constexpr std::uintmax_t fileSizeLimit = 256u << 20;

}  // namespace

fs::path fileURL() { return Places::productSupport() / "library-cache.json"; }

std::vector<std::string> rootPaths(const std::vector<fs::path>& roots) {
    std::vector<std::string> paths;
    paths.reserve(roots.size());
    for (const auto& root : roots) {
        std::error_code error;
        fs::path absolute = fs::absolute(root, error);
        if (error) absolute = root;
        paths.push_back(ProtectedPlaces::standardised(absolute.string()));
    }
    return paths;
}

std::string encode(const Stored& stored) {
    Json::Value object = Json::Value::object();
    object["roots"] = stored.roots;
    Json::Value projects = Json::Value::array();
    for (const auto& project : stored.projects) projects.push_back(project);
    object["projects"] = std::move(projects);
    return Json::dump(object);
}

std::optional<Stored> decode(std::string_view text) {
    const auto json = Json::parse(text);
    if (!json || !json->is_object()) return std::nullopt;
    const auto roots = json->find("roots");
    const auto projects = json->find("projects");
    if (roots == json->end() || projects == json->end() || !roots->is_array() || !projects->is_array())
        return std::nullopt;
    Stored stored;
    for (const auto& root : *roots) {
        if (!root.is_string()) return std::nullopt;
        stored.roots.push_back(root.get<std::string>());
    }
    try {
        for (const auto& project : *projects) stored.projects.push_back(project.get<ProjectSummary>());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return stored;
}

std::optional<std::vector<ProjectSummary>> load(const fs::path& file, const std::vector<fs::path>& roots) {
    const auto bytes = Files::read(file, fileSizeLimit);
    if (!bytes) return std::nullopt;
    auto stored = decode(*bytes);
    if (!stored || stored->roots != rootPaths(roots)) return std::nullopt;
    return std::move(stored->projects);
}

void save(const std::vector<ProjectSummary>& projects, const std::vector<fs::path>& roots, const fs::path& file) {
    (void)Files::writeAtomically(file, encode(Stored{rootPaths(roots), projects}));
}

}  // namespace tavrel::ProjectLibraryCache
