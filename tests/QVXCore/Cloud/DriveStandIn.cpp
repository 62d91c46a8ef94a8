#include "DriveStandIn.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>

namespace tavrel::test {

namespace {

using Answer = LoopbackHTTPServer::Answer;

constexpr std::string_view folderType = "application/vnd.google-apps.folder";

Answer json(const Json::Value& value, int status = 200) { return {status, value.dump(), "application/json"}; }

Answer error(int status, const std::string& message) {
    return json({{"error", {{"code", status}, {"message", message}}}}, status);
}

std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < body.size()) {
        auto end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const auto equals = pair.find('=');
        const std::string raw = equals == std::string::npos ? "" : pair.substr(equals + 1);
        std::string value;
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

// Reads 'text' with \\ and \' at `at`; none when it is not there.
std::optional<std::string> literal(std::string_view q, std::size_t& at) {
    if (at >= q.size() || q[at] != '\'') return std::nullopt;
    std::string out;
    for (std::size_t i = at + 1; i < q.size(); ++i) {
        if (q[i] == '\\' && i + 1 < q.size()) {
            out += q[++i];
        } else if (q[i] == '\'') {
            at = i + 1;
            return out;
        } else {
            out += q[i];
        }
    }
    return std::nullopt;
}

bool expect(std::string_view q, std::size_t& at, std::string_view word) {
    if (q.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
}

std::string queryValue(const LoopbackHTTPServer::Seen& seen, const std::string& name) {
    auto found = seen.query.find(name);
    return found == seen.query.end() ? std::string() : found->second;
}

}  // namespace

DriveStandIn::DriveStandIn()
    : server_(std::make_unique<LoopbackHTTPServer>([this](const LoopbackHTTPServer::Seen& seen) { return handle(seen); })) {}

GoogleDriveEndpoints DriveStandIn::endpoints() const {
    const std::string base = server_->baseURL() + "/";
    return {base, base, base, base, base, "https://auth.example/scopes/"};
}

void DriveStandIn::inject(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

std::vector<LoopbackHTTPServer::Seen> DriveStandIn::driveRequests() const {
    std::vector<LoopbackHTTPServer::Seen> out;
    for (auto& seen : server_->seen())
        if (seen.path.starts_with("/drive/") || seen.path.starts_with("/upload/")) out.push_back(seen);
    return out;
}

std::string DriveStandIn::add(Entry entry) {
    std::lock_guard lock(mutex_);
    const std::string id = "id" + std::to_string(nextID_++);
    entries_[id] = std::move(entry);
    order_.push_back(id);
    return id;
}

DriveStandIn::Entry DriveStandIn::entry(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return entries_.at(id);
}

std::vector<std::string> DriveStandIn::idsNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& id : order_)
        if (entries_.at(id).name == name) out.push_back(id);
    return out;
}

Json::Value DriveStandIn::resource(const std::string& id) const {
    const Entry& e = entries_.at(id);
    Json::Value out = {{"id", id}, {"name", e.name}, {"mimeType", e.mimeType}, {"parents", e.parents},
                       {"modifiedTime", e.modifiedTime}};
    if (e.listedSize) out["size"] = *e.listedSize;
    else if (e.mimeType != folderType && !e.mimeType.starts_with("application/vnd.google-apps."))
        out["size"] = std::to_string(e.content.size());
    if (e.webLink) out["webViewLink"] = "https://drive.example/open?id=" + id;
    return out;
}

Answer DriveStandIn::handle(const LoopbackHTTPServer::Seen& seen) {
    std::lock_guard lock(mutex_);
    for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
        if (seen.path.find(fault->pathPart) == std::string::npos) continue;
        if (!fault->method.empty() && fault->method != seen.method) continue;
        auto answer = fault->answer;
        faults_.erase(fault);
        return answer;
    }
    if (grantedScope.empty()) grantedScope = endpoints().scopePrefix + "drive openid email";
    if (seen.path == "/token") {
        ++tokenRequests;
        auto form = formFields(seen.body);
        if (form["client_id"] != "drive-client" || form["client_secret"] != "drive-secret")
            return json({{"error", "invalid_client"}}, 401);
        if (form["grant_type"] == "authorization_code") {
            if (form["code"] != "good-code" || form["code_verifier"].empty())
                return json({{"error", "invalid_grant"}, {"error_description", "Bad Request"}}, 400);
            return json({{"access_token", currentAccess},
                         {"refresh_token", currentRefresh},
                         {"expires_in", 3599},
                         {"scope", grantedScope}});
        }
        if (form["grant_type"] == "refresh_token") {
            if (form["refresh_token"] != currentRefresh) return json({{"error", "invalid_grant"}}, 400);
            currentAccess = "access-" + std::to_string(nextToken_++);
            return json({{"access_token", currentAccess}, {"expires_in", 3599}});
        }
        return json({{"error", "unsupported_grant_type"}}, 400);
    }
    if (seen.path == "/revoke") {
        revoked.push_back(formFields(seen.body)["token"]);
        return json(Json::Value::object());
    }
    auto authorization = seen.headers.find("authorization");
    if (authorization == seen.headers.end() || authorization->second != "Bearer " + currentAccess)
        return error(401, "Invalid Credentials");
    if (seen.path == "/v1/userinfo") return json({{"sub", "1"}, {"email", email}});
    if (seen.path == "/tokeninfo") {
        if (formFields(seen.body)["access_token"] != currentAccess) return json({{"error", "invalid_token"}}, 400);
        return json({{"scope", grantedScope}, {"expires_in", "3000"}});
    }
    if (seen.path.starts_with("/upload/")) return uploads(seen);
    if (seen.path.starts_with("/drive/v3/files")) {
        if (queryValue(seen, "supportsAllDrives") != "true") return error(400, "supportsAllDrives missing");
        return files(seen);
    }
    return error(404, "Not Found");
}

Answer DriveStandIn::files(const LoopbackHTTPServer::Seen& seen) {
    std::string rest = seen.path.substr(std::string_view("/drive/v3/files").size());
    if (rest.empty() && seen.method == "POST") {
        auto body = Json::parse(seen.body);
        if (!body || !body->is_object()) return error(400, "Invalid JSON payload");
        Entry made;
        made.name = body->value("name", "Untitled");
        made.mimeType = body->value("mimeType", "application/octet-stream");
        if (body->contains("parents")) made.parents = (*body)["parents"].get<std::vector<std::string>>();
        if (body->contains("appProperties"))
            made.appProperties = (*body)["appProperties"].get<std::map<std::string, std::string>>();
        const std::string id = "id" + std::to_string(nextID_++);
        entries_[id] = made;
        order_.push_back(id);
        return json(resource(id));
    }
    if (rest.empty() && seen.method == "GET") {
        const std::string q = queryValue(seen, "q");
        std::function<bool(const std::string&, const Entry&)> keep;
        std::size_t at = 0;
        const std::string folderTail = " in parents and mimeType = '" + std::string(folderType) + "' and trashed = false";
        if (q == "appProperties has { key='tavrel' and value='root' } and trashed = false") {
            keep = [](const std::string&, const Entry& e) {
                auto found = e.appProperties.find("tavrel");
                return !e.trashed && found != e.appProperties.end() && found->second == "root";
            };
        } else if (expect(q, at, "name = ")) {
            auto name = literal(q, at);
            std::optional<std::string> parent;
            if (name && expect(q, at, " and ")) parent = literal(q, at);
            if (!parent || q.substr(at) != folderTail) return error(400, "Invalid Value");
            keep = [name = *name, parent = *parent](const std::string&, const Entry& e) {
                return !e.trashed && e.name == name && e.mimeType == folderType &&
                       std::find(e.parents.begin(), e.parents.end(), parent) != e.parents.end();
            };
        } else if (auto parent = literal(q, at)) {
            if (q.substr(at) != " in parents and trashed = false") return error(400, "Invalid Value");
            keep = [parent = *parent](const std::string&, const Entry& e) {
                return !e.trashed && std::find(e.parents.begin(), e.parents.end(), parent) != e.parents.end();
            };
        } else if (q == "sharedWithMe = true and trashed = false") {
            keep = [](const std::string&, const Entry& e) { return !e.trashed && e.sharedWithMe; };
        } else if (q == "trashed = false") {
            keep = [](const std::string&, const Entry& e) { return !e.trashed; };
        } else if (q.starts_with("trashed = false and not mimeType contains 'audio/'")) {
            keep = [](const std::string&, const Entry& e) {
                return !e.trashed && !e.mimeType.starts_with("audio/") && !e.mimeType.starts_with("image/") &&
                       !e.mimeType.starts_with("video/");
            };
        } else if (q.starts_with("trashed = false and (mimeType contains 'audio/'")) {
            keep = [](const std::string&, const Entry& e) {
                return !e.trashed && (e.mimeType.starts_with("audio/") || e.mimeType == "application/zip" ||
                                      e.mimeType == "application/x-zip-compressed" ||
                                      e.name.find(".zip") != std::string::npos || e.name.find(".wav") != std::string::npos);
            };
        } else {
            return error(400, "Invalid Value");
        }
        std::vector<std::string> matching;
        for (const auto& id : order_)
            if (keep(id, entries_.at(id))) matching.push_back(id);
        int size = pageSize;
        if (auto asked = queryValue(seen, "pageSize"); !asked.empty()) size = std::min(size, std::stoi(asked));
        std::size_t start = 0;
        if (auto token = queryValue(seen, "pageToken"); token.starts_with("page-")) start = std::stoul(token.substr(5));
        Json::Value list = Json::Value::array();
        for (std::size_t i = start; i < matching.size() && i < start + static_cast<std::size_t>(size); ++i)
            list.push_back(resource(matching[i]));
        Json::Value page = {{"files", list}};
        if (start + static_cast<std::size_t>(size) < matching.size())
            page["nextPageToken"] = "page-" + std::to_string(start + static_cast<std::size_t>(size));
        return json(page);
    }
    // "/<id>" or "/<id>/permissions"
    std::string id = rest.substr(1);
    if (id == "root" && seen.method == "GET") return json({{"id", "root"}});
    std::optional<std::string> permissionID;
    if (auto at = id.find("/permissions/"); at != std::string::npos) {
        permissionID = id.substr(at + std::string_view("/permissions/").size());
        id.resize(at);
    }
    const bool permissions = id.ends_with("/permissions");
    if (permissions) id.resize(id.size() - std::string_view("/permissions").size());
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second.trashed) return error(404, "File not found: " + id + ".");
    if (permissionID) {
        if (seen.method != "DELETE") return error(405, "Method not allowed");
        const bool anyone = *permissionID == "anyoneWithLink" && std::ranges::find(shared, id) != shared.end();
        if (anyone)
            shared.erase(std::ranges::find(shared, id));
        else if (!grants[id].erase(*permissionID))
            return error(404, "Permission not found: " + *permissionID + ".");
        removedPermissions.push_back(id + "/" + *permissionID);
        return {204, "", "text/plain"};
    }
    if (permissions && seen.method == "POST") {
        auto body = Json::parse(seen.body);
        if (body && body->value("type", "") == "user" && !body->value("emailAddress", "").empty() &&
            (body->value("role", "") == "reader" || body->value("role", "") == "writer")) {
            Json::Value grant{{"emailAddress", (*body)["emailAddress"]}, {"role", (*body)["role"]}};
            if (auto message = queryValue(seen, "emailMessage"); !message.empty()) grant["emailMessage"] = message;
            const std::string permission = "perm-" + std::to_string(++grantsMade_);
            grants[id][permission] = grant;
            return json({{"id", permission}});
        }
        if (!body || body->value("type", "") != "anyone" || body->value("role", "") != "reader")
            return error(400, "Invalid permission");
        shared.push_back(id);
        return json({{"id", "anyoneWithLink"}});
    }
    if (seen.method == "DELETE") {
        entries_.erase(found);
        order_.erase(std::find(order_.begin(), order_.end(), id));
        return {204, "", "text/plain"};
    }
    // The server cuts the content to a "Range" and adds "Content-Range" by itself.
    if (seen.method == "GET" && queryValue(seen, "alt") == "media")
        return {seen.headers.contains("range") ? 206 : 200, found->second.content, "audio/wav"};
    if (seen.method == "GET") {
        Json::Value full = resource(id);
        Json::Value out = Json::Value::object();
        // Only the fields asked for.
        const std::string fields = queryValue(seen, "fields");
        for (auto& [name, value] : full.items())
            if (fields.empty() || fields.find(name) != std::string::npos) out[name] = value;
        return json(out);
    }
    return error(405, "Method not allowed");
}

Answer DriveStandIn::uploads(const LoopbackHTTPServer::Seen& seen) {
    if (seen.path == "/upload/drive/v3/files" && seen.method == "POST") {
        if (queryValue(seen, "uploadType") != "resumable" || queryValue(seen, "supportsAllDrives") != "true")
            return error(400, "Bad upload type");
        auto body = Json::parse(seen.body);
        auto length = seen.headers.find("x-upload-content-length");
        if (!body || !body->is_object() || length == seen.headers.end()) return error(400, "Bad upload");
        Session session;
        session.name = body->value("name", "");
        session.parents = (*body)["parents"].get<std::vector<std::string>>();
        session.size = std::stoll(length->second);
        const std::string key = "s" + std::to_string(sessions_.size() + 1);
        sessions_[key] = session;
        return Answer(200, "", "text/plain").withHeader("Location", server_->baseURL() + "/upload/session/" + key);
    }
    if (!seen.path.starts_with("/upload/session/") || seen.method != "PUT") return error(404, "Not Found");
    auto found = sessions_.find(seen.path.substr(std::string_view("/upload/session/").size()));
    if (found == sessions_.end()) return error(404, "No such upload");
    Session& session = found->second;
    const auto rangeAnswer = [&] {
        Answer answer(308, "", "text/plain");
        if (!session.held.empty()) answer.withHeader("Range", "bytes=0-" + std::to_string(session.held.size() - 1));
        return answer;
    };
    auto range = seen.headers.find("content-range");
    if (range == seen.headers.end()) return error(400, "No Content-Range");
    const std::string& text = range->second;
    if (text == "bytes */" + std::to_string(session.size) && seen.body.empty()) {
        if (static_cast<std::int64_t>(session.held.size()) != session.size) return rangeAnswer();
    } else {
        long long first = 0, last = 0, total = 0;
        if (std::sscanf(text.c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) != 3 ||
            total != session.size || last - first + 1 != static_cast<std::int64_t>(seen.body.size()))
            return error(400, "Bad Content-Range");
        // Bytes that do not go on from what is held are not taken.
        if (first != static_cast<std::int64_t>(session.held.size())) return rangeAnswer();
        if (losePieces > 0) {
            --losePieces;
            return rangeAnswer();
        }
        if (halvePieces > 0) {
            --halvePieces;
            session.held += seen.body.substr(0, seen.body.size() / 2);
            return rangeAnswer();
        }
        session.held += seen.body;
        if (static_cast<std::int64_t>(session.held.size()) < session.size) return rangeAnswer();
    }
    Entry made;
    made.name = session.name;
    made.parents = session.parents;
    made.content = session.held;
    const std::string id = "id" + std::to_string(nextID_++);
    entries_[id] = made;
    order_.push_back(id);
    sessions_.erase(found);
    return json({{"id", id}, {"name", made.name}}, finishedStatus);
}

}  // namespace tavrel::test
