#include "QVXCore/Cloud/CloudDownloads.h"

#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/CloudUploadPlan.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>

namespace tavrel::CloudDownloads {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> text(const Json::Value& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string withoutLastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash));
}

bool nameTaken(const fs::path& path) {
    std::error_code ec;
    // A dangling link still holds its name; a name that cannot be looked at counts as taken.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Everything that is not Google's own document types counts as a file.
bool isGoogleDocument(std::string_view mimeType) {
    return mimeType.starts_with("application/vnd.google-apps.") && mimeType != GoogleDriveClient::folderType;
}

Json::Value driveJSON(GoogleDriveClient& client, const std::string& suffix, const CloudAudioLoader::Query& query) {
    const std::string url = CloudAudioLoader::driveFilesURL(client.endpoints().driveAPI, suffix, query);
    const CloudResponse answer = CloudAudioLoader::request(client, GoogleDriveClient::jsonRequest(url, "GET"));
    auto parsed = Json::parse(answer.body);
    return parsed && parsed->is_object() ? *parsed : Json::Value::object();
}

// Removes the working folder on every way out.
struct WorkingFolder {
    fs::path path;
    ~WorkingFolder() { removeQuietly(path); }
};

void downloadDriveFile(GoogleDriveClient& client, const std::string& id, const fs::path& destination) {
    CloudAudioLoader::request(client, client.mediaRequest(id), destination);
}

}  // namespace

SafeUnpack::Limits unpackLimits() {
    Limit limit;
    SafeUnpack::Limits limits;
    limits.maxEntries = static_cast<std::uint64_t>(limit.files);
    limits.maxBytes = static_cast<std::uint64_t>(limit.bytes);
    limits.maxRatio = packingRatio;
    return limits;
}

bool isJunk(const fs::path& relative) {
    return (!relative.empty() && *relative.begin() == "__MACOSX") || relative.filename() == ".DS_Store";
}

fs::path folder(CloudFolders::Service service) {
    return Places::music() / "Tavrel" / "Downloads" /
           (service == CloudFolders::Service::dropbox ? "Dropbox" : "Google Drive");
}

fs::path freeURL(const fs::path& folder, std::string_view name) {
    const fs::path first = folder / std::string(name);
    if (!nameTaken(first)) return first;
    std::string stem(name), extension;
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        stem = std::string(name.substr(0, dot));
        extension = std::string(name.substr(dot + 1));
    }
    for (long n = 2;; ++n) {
        fs::path candidate = folder / fmt::format("{} {}{}{}", stem, n, extension.empty() ? "" : ".", extension);
        if (!nameTaken(candidate)) return candidate;
    }
}

fs::path temporaryFolder(const fs::path& inside) {
    std::string pattern = (inside / ".tavrel-download-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw fs::filesystem_error("Could not make a working folder", inside, std::error_code(errno, std::generic_category()));
    return pattern;
}

void removeQuietly(const fs::path& path) noexcept {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
}

fs::path place(const fs::path& item, const fs::path& folder, std::string_view name) {
    // Another download may take the free name between the look and the move.
    for (int attempt = 0;; ++attempt) {
        const fs::path target = freeURL(folder, name);
        const auto moved = Files::moveNoReplace(item, target);
        if (moved) return target;
        if (attempt >= 8 || !nameTaken(target)) throw CloudError::file(moved.error());
    }
}

fs::path unpack(const fs::path& zip, const fs::path& into) {
    auto unpacked = SafeUnpack::unpack(zip, into, unpackLimits(), isJunk);
    if (!unpacked) {
        const auto kind = unpacked.error().kind;
        const bool big = kind == SafeUnpack::Refusal::Kind::tooMany || kind == SafeUnpack::Refusal::Kind::tooLarge;
        throw CloudError::file(std::string(big ? tooBig : notUnpacked));
    }
    std::vector<fs::path> items;
    std::error_code ec;
    for (fs::directory_iterator it(into, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".") || name == "__MACOSX") continue;
        items.push_back(it->path());
    }
    if (ec) items.clear();
    if (items.size() != 1) throw CloudError::file(std::string(unexpected));
    return items.front();
}

fs::path fromDropbox(const CloudProject& project, const fs::path& downloads, DropboxClient& client) {
    std::string remote;
    if (project.path) {
        remote = *project.path;
    } else {
        const std::string top = project.folder == "/" ? "" : project.folder;
        remote = top + "/" + project.fileName();
    }
    const std::string holding = withoutLastComponent(remote);
    std::vector<std::string> names;
    std::string holdingName;
    if (!holding.empty() && holding != "/") {
        holdingName = lastComponent(holding);
        try {
            names = client.listNames(holding);
        } catch (const std::exception&) {
            // The pick then rests on the folder's name alone.
        }
    }
    const bool wholeFolder = CloudProjectSource::looksLikeProject(project.daw, holdingName, names);
    const std::string source = wholeFolder ? holding : remote;
    const bool asZip = wholeFolder || project.daw == DAWKind::logic;
    const std::string localName = CloudUploadPlan::safeName(lastComponent(source));

    fs::create_directories(downloads);
    WorkingFolder work{temporaryFolder(downloads)};
    if (asZip) {
        const fs::path zip = work.path / "download.zip";
        client.download(source, zip, true);
        const fs::path opened = work.path / "opened";
        fs::create_directory(opened);
        return place(unpack(zip, opened), downloads, localName);
    }
    // Through the working folder too, so a name taken meanwhile is never replaced.
    const fs::path file = work.path / localName;
    client.download(source, file, false);
    return place(file, downloads, localName);
}

fs::path fromGoogleDrive(const CloudProject& project, const fs::path& downloads, const Progress& progress,
                         GoogleDriveClient& client) {
    std::optional<std::string> holding = project.parent;
    if (!holding) {
        const Json::Value answer = driveJSON(client, "/" + project.id, {{"fields", "parents"}});
        if (auto parents = answer.find("parents");
            parents != answer.end() && parents->is_array() && !parents->empty() && parents->front().is_string())
            holding = parents->front().get<std::string>();
    }
    std::optional<std::string> root;
    try {
        root = text(driveJSON(client, "/root", {{"fields", "id"}}), "id");
    } catch (const std::exception&) {
        // Unknown: every known holding folder then counts as not the root.
    }
    bool wholeFolder = false;
    std::string holdingName;
    if (holding && holding != root) {
        holdingName = text(driveJSON(client, "/" + *holding, {{"fields", "name"}}), "name").value_or("");
        std::vector<std::string> names;
        for (const auto& item : client.children(*holding)) names.push_back(item.name);
        wholeFolder = CloudProjectSource::looksLikeProject(project.daw, holdingName, names);
    }

    fs::create_directories(downloads);
    WorkingFolder work{temporaryFolder(downloads)};
    Limit limit;
    std::int64_t done = 0;
    fs::path item;
    if (wholeFolder) {
        item = work.path / CloudUploadPlan::safeName(holdingName);
        fetchDriveFolder(*holding, item, limit, done, progress, client);
    } else if (project.daw == DAWKind::logic) {
        item = work.path / CloudUploadPlan::safeName(project.fileName());
        fetchDriveFolder(project.id, item, limit, done, progress, client);
    } else {
        item = work.path / CloudUploadPlan::safeName(project.fileName());
        downloadDriveFile(client, project.id, item);
    }
    return place(item, downloads, item.filename().string());
}

void fetchDriveFolder(const std::string& folderID, const fs::path& local, Limit& limit, std::int64_t& bytesDone,
                      const Progress& progress, GoogleDriveClient& client) {
    // A folder met again (Drive lets a folder have several parents) is not
    // walked twice, so a tree that leads back into itself still ends.
    std::set<std::string> walked;
    std::function<void(const std::string&, const fs::path&)> walk = [&](const std::string& id, const fs::path& into) {
        if (!walked.insert(id).second) return;
        fs::create_directories(into);
        for (const auto& item : client.children(id)) {
            if (item.mimeType == GoogleDriveClient::folderType) {
                walk(item.id, freeURL(into, CloudUploadPlan::safeName(item.name)));
                continue;
            }
            if (isGoogleDocument(item.mimeType)) continue;
            limit.files -= 1;
            limit.bytes -= item.size;
            if (limit.files < 0 || limit.bytes < 0) throw CloudError::file(std::string(tooBig));
            // Two items of one folder may clean to the same name: the later takes the next free one.
            const fs::path destination = freeURL(into, CloudUploadPlan::safeName(item.name));
            downloadDriveFile(client, item.id, destination);
            if (item.sizeListed) {
                std::error_code ec;
                const auto got = fs::file_size(destination, ec);
                if (ec || static_cast<std::int64_t>(got) != item.size)
                    throw CloudError::file(fmt::format("\u201c{}\u201d did not arrive whole: Drive lists {} bytes, {} came.",
                                                       item.name, item.size, ec ? 0 : got));
            }
            bytesDone += item.size;
            if (progress) progress(bytesDone);
        }
    };
    walk(folderID, local);
}

}  // namespace tavrel::CloudDownloads
