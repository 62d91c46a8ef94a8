#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/CloudDownloads.h"
#include "QVXCore/Cloud/CloudUploadPlan.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

// Fetches into a working folder beside the target, then gives the file its
// free, cleaned name without replacing anything; a zip is unpacked there.
template <class Download>
fs::path fetchInto(const fs::path& folder, const CloudFile& file, Download&& download) {
    fs::create_directories(folder);
    const fs::path work = CloudDownloads::temporaryFolder(folder);
    fs::path placed;
    try {
        const fs::path content = work / "content";
        download(content);
        placed = CloudDownloads::place(content, folder, CloudUploadPlan::safeName(file.name));
    } catch (...) {
        CloudDownloads::removeQuietly(work);
        throw;
    }
    CloudDownloads::removeQuietly(work);
    if (file.kind == CloudFile::Kind::zip) return CloudFile::unpackZip(placed);
    return placed;
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

std::vector<fs::path> visibleItems(const fs::path& folder, std::error_code& ec) {
    std::vector<fs::path> items;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->path().filename().string().starts_with(".")) items.push_back(it->path());
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

fs::path GoogleDriveClient::fetch(const CloudFile& file, const fs::path& folder) {
    return fetchInto(folder, file, [&](const fs::path& content) {
        CloudAudioLoader::request(*this, mediaRequest(file.id), content);
        if (file.size) {
            std::error_code ec;
            const auto got = fs::file_size(content, ec);
            if (ec || static_cast<std::int64_t>(got) != *file.size)
                throw CloudError::file(fmt::format("\u201c{}\u201d did not arrive whole: Drive lists {} bytes, {} came.",
                                                   file.name, *file.size, ec ? 0 : got));
        }
    });
}

fs::path DropboxClient::fetch(const CloudFile& file, const fs::path& folder) {
    const std::string remote = file.path ? *file.path : (file.folder == "/" ? "" : file.folder) + "/" + file.name;
    return fetchInto(folder, file, [&](const fs::path& content) { download(remote, content, false); });
}

fs::path CloudFile::unpackZip(const fs::path& zip) {
    const fs::path parent = zip.parent_path();
    const std::string zipName = zip.filename().string();
    fs::create_directories(parent);
    std::string pattern = (parent / ".tavrel-unzip-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw fs::filesystem_error("Could not make a working folder", parent, std::error_code(errno, std::generic_category()));
    const fs::path work = pattern;
    if (!SafeUnpack::unpack(zip, work, CloudDownloads::unpackLimits(), CloudDownloads::isJunk)) {
        CloudDownloads::removeQuietly(work);
        throw CloudError::file(zipName + " could not be opened; it is kept as it came.");
    }
    std::error_code ec;
    std::vector<fs::path> items;
    for (const auto& item : visibleItems(work, ec))
        if (item.filename() != "__MACOSX") items.push_back(item);
    if (ec) items.clear();

    fs::path placed;
    if (items.size() == 1 && isFolder(items.front())) {
        // Should the move fail, the unpacked copy stays in the working folder, and so does the zip.
        placed = CloudDownloads::place(items.front(), parent, items.front().filename().string());
        CloudDownloads::removeQuietly(work);
    } else {
        // mkdtemp made it private; as a result folder it is an ordinary one.
        fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
        const auto dot = zipName.rfind('.');
        placed = CloudDownloads::place(work, parent, dot == std::string::npos || dot == 0 ? zipName : zipName.substr(0, dot));
    }
    // Only now that the contents are in place.
    CloudDownloads::removeQuietly(zip);
    return placed;
}

std::optional<fs::path> CloudFile::findProject(const fs::path& folder, int depth) {
    if (depth < 0) return std::nullopt;
    std::error_code ec;
    const auto items = visibleItems(folder, ec);
    if (ec) return std::nullopt;
    for (const auto& item : items) {
        const std::string extension = Text::lowercased(item.extension().string());
        if (extension == ".logicx" || extension == ".als" || extension == ".ptx") return item;
    }
    for (const auto& item : items)
        if (item.extension().empty() && isFolder(item))
            if (auto found = findProject(item, depth - 1)) return found;
    return std::nullopt;
}

std::string DropboxClient::temporaryLink(const std::string& path) {
    const Json::Value answer = rpc("files/get_temporary_link", Json::Value{{"path", path}});
    if (answer.is_object())
        if (auto link = answer.find("link"); link != answer.end() && link->is_string()) {
            const std::string url = link->get<std::string>();
            if ((url.starts_with("https://") || url.starts_with("http://")) && Kestrix::hostOf(url)) return url;
        }
    throw CloudError::server(200, "no link came back");
}

GoogleDriveClient::StreamAddress GoogleDriveClient::streamAddress(const std::string& fileID) {
    StreamAddress address;
    address.url = filesURL("/" + fileID, {{"alt", "media"}});
    address.headers["Authorization"] = "Bearer " + refresh(false);
    return address;
}

GoogleDriveClient::Range GoogleDriveClient::readRange(const CloudFile& file, std::int64_t first, std::int64_t last,
                                                      std::stop_token stop) {
    if (first < 0 || last < first) return {};
    const std::string range = fmt::format("bytes={}-{}", first, last);
    const CloudRetry::Builder media = mediaRequest(file.id);
    CloudResponse response;
    try {
        response = CloudAudioLoader::request(
            *this,
            [&](const std::string& token) {
                CloudRequest request = media(token);
                request.headers.emplace_back("Range", range);
                return request;
            },
            std::nullopt, std::move(stop));
    } catch (const CloudError& error) {
        // Asked for bytes past the end.
        if (error.kind() == CloudError::Case::server && error.status() == 416) return {};
        throw;
    }
    const auto wanted = static_cast<std::uint64_t>(last - first) + 1;
    Range out;
    // A 206, or any answer that says which range it holds.
    if (response.status == 206 || response.header("content-range")) {
        out.bytes = std::move(response.body);
        if (out.bytes.size() > wanted) out.bytes.resize(wanted);
        out.total = CloudAudioLoader::totalFromContentRange(response.header("content-range"));
        return out;
    }
    if (response.status != 200) throw CloudError::server(response.status, "no content came back");
    // The whole file came: this range of it.
    out.total = static_cast<std::int64_t>(response.body.size());
    if (static_cast<std::uint64_t>(first) < response.body.size())
        out.bytes = response.body.substr(static_cast<std::size_t>(first), wanted);
    return out;
}

}  // namespace tavrel
