#include "CloudTestSupport.h"

#include "QVXCore/Support/Files.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <algorithm>
#include <set>

namespace tavrel::test {

namespace {

std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < body.size()) {
        auto end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const auto equals = pair.find('=');
        std::string value;
        const std::string raw = equals == std::string::npos ? "" : pair.substr(equals + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 2 < raw.size()) {
                value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += raw[i];
            }
        }
        out[pair.substr(0, equals)] = value;
        start = end + 1;
    }
    return out;
}

LoopbackHTTPServer::Answer json(const Json::Value& value, int status = 200) {
    return {status, value.dump(), "application/json"};
}

LoopbackHTTPServer::Answer summary(int status, const std::string& text) {
    return json({{"error_summary", text}}, status);
}

}  // namespace

std::string ScriptedCloudHTTP::Sent::endpoint() const {
    const auto at = url.find("/2/");
    if (at != std::string::npos) return url.substr(at + 3);
    return url.substr(url.rfind('/') + 1);
}

CloudResponse ScriptedCloudHTTP::send(const CloudRequest& request) {
    {
        std::lock_guard lock(mutex_);
        sent_.push_back({request.url, request.method, request.header("Dropbox-API-Arg").value_or(""),
                         request.header("Authorization").value_or(""), request.header("Content-Type").value_or(""),
                         request.body.substr(0, 64), request.body.size()});
    }
    return answer(request);
}

CloudResponse ScriptedCloudHTTP::download(const CloudRequest& request, const std::filesystem::path& destination) {
    CloudResponse response = send(request);
    if (response.status >= 200 && response.status <= 299) {
        if (auto written = Files::writeAtomically(destination, response.body); !written)
            throw CloudTransportError(written.error());
        response.body.clear();
    }
    return response;
}

std::vector<ScriptedCloudHTTP::Sent> ScriptedCloudHTTP::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

CloudResponse jsonAnswer(const Json::Value& body, std::int64_t status) { return {status, body.dump(), {}}; }

std::string zipBytes(const std::vector<ZipEntry>& entries) {
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open(
        writer, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        if (e.type == ZipEntry::file) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, la_int64_t(e.contents.size()));
        } else if (e.type == ZipEntry::folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.c_str());
        }
        archive_write_header(writer, entry);
        if (e.type == ZipEntry::file) archive_write_data(writer, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    if (auto written = Files::writeAtomically(path, zipBytes(entries)); !written) throw std::runtime_error(written.error());
}

DropboxStandIn::DropboxStandIn()
    : server_(std::make_unique<LoopbackHTTPServer>([this](const LoopbackHTTPServer::Seen& seen) { return handle(seen); })) {}

DropboxEndpoints DropboxStandIn::endpoints() const {
    const std::string base = server_->baseURL() + "/";
    return {base + "oauth2/authorize", base, base};
}

void DropboxStandIn::inject(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

LoopbackHTTPServer::Answer DropboxStandIn::handle(const LoopbackHTTPServer::Seen& seen) {
    std::lock_guard lock(mutex_);
    for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
        if (seen.path.find(fault->pathPart) == std::string::npos) continue;
        auto answer = fault->answer;
        faults_.erase(fault);
        return answer;
    }
    if (seen.path == "/oauth2/token") {
        ++tokenRequests;
        auto form = formFields(seen.body);
        if (form["grant_type"] == "authorization_code") {
            if (form["code"] != "good-code" || form["code_verifier"].empty())
                return json({{"error", "invalid_grant"}}, 400);
            return json({{"access_token", currentAccess}, {"refresh_token", currentRefresh}, {"token_type", "bearer"}});
        }
        if (form["grant_type"] == "refresh_token") {
            // Refresh tokens rotate: the one just used is spent.
            if (form["refresh_token"] != currentRefresh) return json({{"error", "invalid_grant"}}, 400);
            currentAccess = "access-" + std::to_string(nextToken_);
            currentRefresh = "refresh-" + std::to_string(nextToken_++);
            return json({{"access_token", currentAccess}, {"refresh_token", currentRefresh}, {"expires_in", 14400}});
        }
        return json({{"error", "unsupported_grant_type"}}, 400);
    }
    auto authorization = seen.headers.find("authorization");
    if (authorization == seen.headers.end() || authorization->second != "Bearer " + currentAccess)
        return summary(401, "expired_access_token/");
    const auto argument = [&]() -> Json::Value {
        auto header = seen.headers.find("dropbox-api-arg");
        auto parsed = Json::parse(header == seen.headers.end() ? seen.body : header->second);
        return parsed ? *parsed : Json::Value::object();
    };
    const std::string& path = seen.path;
    if (path == "/2/auth/token/revoke") return refuseRevoke ? summary(500, "internal") : json(nullptr);
    if (path == "/2/users/get_current_account")
        return json({{"name", {{"display_name", "Ann Lee"}}}, {"email", "ann@example.com"}});
    if (path == "/2/files/list_folder") {
        const std::string folder = argument().value("path", "");
        Json::Value entries = Json::Value::array();
        std::set<std::string> folders;
        for (const auto& [file, bytes] : files) {
            if (!file.starts_with(folder + "/")) continue;
            const std::string rest = file.substr(folder.size() + 1);
            const auto slash = rest.find('/');
            const std::string name = rest.substr(0, slash);
            if (slash == std::string::npos)
                entries.push_back({{".tag", "file"}, {"name", name}, {"path_display", folder + "/" + name},
                                   {"size", bytes.size()}, {"server_modified", "2024-05-01T10:20:30Z"}});
            else if (folders.insert(name).second)
                entries.push_back({{".tag", "folder"}, {"name", name}, {"path_display", folder + "/" + name}});
        }
        return json({{"entries", entries}, {"has_more", false}});
    }
    if (path == "/2/files/download_zip") {
        const std::string folder = argument().value("path", "");
        const std::string top = folder.substr(folder.rfind('/') + 1);
        std::vector<ZipEntry> members = {{top + "/", "", ZipEntry::folder}};
        for (const auto& [file, bytes] : files)
            if (file.starts_with(folder + "/")) members.push_back({top + file.substr(folder.size()), bytes});
        if (members.size() == 1) return summary(409, "path/not_found/");
        if (whileDownloading) whileDownloading(folder);
        return {200, zipBytes(members), "application/zip"};
    }
    if (path == "/2/files/get_temporary_link") {
        const std::string target = argument().value("path", "");
        if (!files.contains(target)) return summary(409, "path/not_found/");
        return json({{"link", "https://dl.example.com/t" + target}});
    }
    if (path == "/2/files/upload") {
        const std::string target = argument().value("path", "");
        files[target] = seen.body;
        return json({{"path_display", target}});
    }
    if (path == "/2/files/upload_session/start") {
        const std::string id = "session-" + std::to_string(sessions_.size() + 1);
        sessions_[id] = seen.body;
        return json({{"session_id", id}});
    }
    if (path == "/2/files/upload_session/append_v2" || path == "/2/files/upload_session/finish") {
        const Json::Value arg = argument();
        const std::string id = arg["cursor"].value("session_id", "");
        const auto offset = arg["cursor"].value("offset", std::int64_t(-1));
        auto session = sessions_.find(id);
        if (session == sessions_.end()) return summary(409, "lookup_failed/not_found/");
        if (offset != static_cast<std::int64_t>(session->second.size()))
            return summary(409, "lookup_failed/incorrect_offset/");
        session->second += seen.body;
        if (path.ends_with("append_v2")) return json(nullptr);
        const std::string target = arg["commit"].value("path", "");
        files[target] = session->second;
        sessions_.erase(session);
        return json({{"path_display", target}});
    }
    if (path == "/2/files/download") {
        const std::string target = argument().value("path", "");
        auto file = files.find(target);
        if (file == files.end()) return summary(409, "path/not_found/");
        if (whileDownloading) whileDownloading(target);
        return {200, file->second, "application/octet-stream"};
    }
    if (path == "/2/sharing/create_shared_link_with_settings") {
        const Json::Value arg = argument();
        const std::string target = arg.value("path", "");
        if (linked.contains(target)) return summary(409, "shared_link_already_exists/metadata/..");
        linked.insert(target);
        const std::string link = "https://www.dropbox.com/s/new" + target;
        if (arg.contains("settings") && arg["settings"].value("audience", "") == "public") publicLinks.insert(link);
        return json({{"url", link}});
    }
    if (path == "/2/sharing/list_shared_links") {
        const std::string target = argument().value("path", "");
        Json::Value links = Json::Value::array();
        if (linked.contains(target)) links.push_back({{"url", "https://www.dropbox.com/s/old" + target}});
        return json({{"links", links}});
    }
    if (path == "/2/sharing/modify_shared_link_settings") {
        const Json::Value arg = argument();
        const std::string link = arg.value("url", "");
        if (arg.contains("settings") && arg["settings"].value("audience", "") == "public") publicLinks.insert(link);
        return json({{"url", link}});
    }
    if (path == "/2/sharing/revoke_shared_link") {
        const std::string link = argument().value("url", "");
        if (!publicLinks.erase(link)) return summary(409, "shared_link_not_found/");
        revokedLinks.push_back(link);
        return json(nullptr);
    }
    if (path == "/2/sharing/share_folder") {
        const std::string target = argument().value("path", "");
        if (sharedFolders.contains(target)) return summary(409, "bad_path/already_shared/..");
        const std::string id = "sf-" + std::to_string(sharedFolders.size() + 1);
        sharedFolders[target] = id;
        if (shareJobPolls == 0) return json({{".tag", "complete"}, {"shared_folder_id", id}});
        const std::string job = "job-" + std::to_string(jobs_.size() + 1);
        jobs_[job] = {id, shareJobPolls};
        return json({{".tag", "async_job_id"}, {"async_job_id", job}});
    }
    if (path == "/2/sharing/check_share_job_status") {
        auto job = jobs_.find(argument().value("async_job_id", ""));
        if (job == jobs_.end()) return summary(400, "invalid_async_job_id/");
        if (job->second.second-- > 0) return json({{".tag", "in_progress"}});
        return json({{".tag", "complete"}, {"shared_folder_id", job->second.first}});
    }
    if (path == "/2/files/get_metadata") {
        const std::string target = argument().value("path", "");
        Json::Value entry{{".tag", "folder"}, {"name", target.substr(target.rfind('/') + 1)}, {"path_display", target}};
        if (auto shared = sharedFolders.find(target); shared != sharedFolders.end())
            entry["sharing_info"] = {{"shared_folder_id", shared->second}};
        return json(entry);
    }
    if (path == "/2/sharing/add_folder_member") {
        const Json::Value arg = argument();
        const std::string id = arg.value("shared_folder_id", "");
        if (std::ranges::none_of(sharedFolders, [&](const auto& f) { return f.second == id; }))
            return summary(409, "access_error/invalid_id/");
        for (const auto& member : arg.value("members", Json::Value::array()))
            folderMembers[id].push_back(member["member"].value("email", ""));
        return json(nullptr);
    }
    if (path == "/2/sharing/unshare_folder") {
        const std::string id = argument().value("shared_folder_id", "");
        auto folder = std::ranges::find_if(sharedFolders, [&](const auto& f) { return f.second == id; });
        if (folder == sharedFolders.end()) return summary(409, "access_error/invalid_id/");
        sharedFolders.erase(folder);
        folderMembers.erase(id);
        unshared.push_back(id);
        return json({{".tag", "complete"}});
    }
    if (path == "/2/files/search_v2" || path == "/2/files/search/continue_v2") {
        // The cursor carries the query, its extensions and where the next page starts.
        Json::Value arg = argument();
        std::size_t start = 0;
        if (path.ends_with("continue_v2")) {
            auto cursor = Json::parse(arg.value("cursor", ""));
            if (!cursor || !cursor->is_object()) return summary(409, "invalid_cursor/");
            start = cursor->value("start", std::size_t(0));
            arg = *cursor;
        }
        const std::string query = arg.value("query", "");
        const Json::Value extensions = arg.contains("options") ? arg["options"].value("file_extensions", Json::Value::array())
                                                                : Json::Value::array();
        std::vector<Json::Value> matches;
        std::set<std::string> seenFolders;
        for (const auto& [file, bytes] : files) {
            std::string::size_type from = 1;
            while (true) {
                const auto slash = file.find('/', from);
                const std::string itemPath = file.substr(0, slash);
                const std::string name = itemPath.substr(itemPath.rfind('/') + 1);
                const bool folder = slash != std::string::npos;
                const auto dot = name.rfind('.');
                const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
                const bool extensionFits =
                    extensions.empty() || std::ranges::find(extensions, Json::Value(extension)) != extensions.end();
                if (name.find(query) != std::string::npos && extensionFits && (!folder || seenFolders.insert(itemPath).second))
                    matches.push_back({{"metadata", {{".tag", "metadata"},
                                                     {"metadata", {{".tag", folder ? "folder" : "file"},
                                                                   {"name", name},
                                                                   {"path_display", itemPath},
                                                                   {"id", "id:" + itemPath},
                                                                   {"server_modified", "2024-05-01T10:20:30Z"}}}}}});
                if (!folder) break;
                from = slash + 1;
            }
        }
        Json::Value page = Json::Value::array();
        for (std::size_t i = start; i < matches.size() && i < start + searchPageSize; ++i) page.push_back(matches[i]);
        const bool more = start + searchPageSize < matches.size();
        Json::Value reply{{"matches", page}, {"has_more", more}};
        if (more) {
            Json::Value cursor = arg;
            cursor["start"] = start + searchPageSize;
            reply["cursor"] = Json::dump(cursor);
        }
        return json(reply);
    }
    return summary(404, "unknown endpoint");
}

}  // namespace tavrel::test
