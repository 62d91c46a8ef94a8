#include "QVXCore/Cloud/GoogleDriveClient.h"

#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Support/Settings.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

std::string setting(const char* key, std::string fallback) {
    auto value = settingValue(key);
    if (value && value->is_string() && !value->get<std::string>().empty()) return value->get<std::string>();
    return fallback;
}

std::string joined(const std::string& base, std::string_view path) { return CloudAnswer::joinedURL(base, path); }

using CloudAnswer::text;

double lifetime(const Json::Value& answer) { return CloudAnswer::lifetime(answer, GoogleDriveClient::defaultLifetime); }

using CloudAnswer::after;

Json::Value objectOrEmpty(std::string_view body) {
    auto parsed = Json::parse(body);
    if (!parsed || !parsed->is_object()) return Json::Value::object();
    return *parsed;
}

// Letters and digits stay; every other byte is "%XX".
std::string alphanumericEncoded(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

CloudRequest formPost(std::string url, std::string body) {
    CloudRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.timeout = platform::Seconds(GoogleDriveClient::requestTimeout);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = std::move(body);
    return request;
}

}  // namespace

GoogleDriveEndpoints GoogleDriveEndpoints::fromSettings() {
    GoogleDriveEndpoints defaults;
    return {setting("googleAccountsURL", defaults.accounts),   setting("googleOAuthURL", defaults.oauth),
            setting("googleOpenIDURL", defaults.openID),       setting("googleDriveAPIURL", defaults.driveAPI),
            setting("googleDriveUploadURL", defaults.upload),  setting("googleScopePrefix", defaults.scopePrefix)};
}

std::string GoogleDriveClient::clientIDFromSettings() {
    return setting("googleClientID", "482917305561-q2kzt7wbf0xle5ndy9rj1uacm3vhgpso.apps.googleusercontent.com");
}

std::string GoogleDriveClient::clientSecretFromSettings() {
    // An empty setting means none: the forms then carry no client_secret.
    auto value = settingValue("googleClientSecret");
    if (value && value->is_string()) return value->get<std::string>();
    return "KWPZRA-t3Vq8LmY0-cHd52NbuEwJ4oRsxak";
}

std::optional<std::string> GoogleDriveClient::Folders::find(const std::string& key) const {
    std::lock_guard guard(lock_);
    auto found = ids_.find(key);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
}

void GoogleDriveClient::Folders::keep(const std::string& key, const std::string& id) {
    std::lock_guard guard(lock_);
    ids_[key] = id;
}

GoogleDriveClient::GoogleDriveClient(std::string clientID, std::string clientSecret, std::shared_ptr<CloudHTTP> http,
                                     std::shared_ptr<SecretStore> store, Endpoints endpoints, Now now, Pause pause)
    : clientID_(std::move(clientID)), clientSecret_(std::move(clientSecret)), http_(std::move(http)),
      store_(std::move(store)), endpoints_(std::move(endpoints)),
      now_(now ? std::move(now) : Now([] { return platform::clock().now(); })),
      pause_(pause ? std::move(pause)
                   : Pause([](double seconds) { platform::clock().sleep(platform::Seconds(seconds)); })) {}

void GoogleDriveClient::setChosenRoot(std::optional<std::string> root) {
    std::lock_guard guard(rootLock_);
    chosenRoot_ = std::move(root);
}

std::optional<std::string> GoogleDriveClient::chosenRoot() const {
    std::lock_guard guard(rootLock_);
    return chosenRoot_;
}

std::string GoogleDriveClient::driveScope() const { return endpoints_.scopePrefix + "drive"; }

std::vector<std::string> GoogleDriveClient::scopes() const { return {driveScope(), "openid", "email"}; }

std::optional<CloudTokens> GoogleDriveClient::loadTokens() const {
    std::lock_guard guard(lock_);
    auto bytes = store_->read(std::string(tokenKey));
    if (!bytes) return std::nullopt;
    return CloudTokens::fromJSON(*bytes);
}

void GoogleDriveClient::saveTokens(const CloudTokens& tokens) const {
    std::lock_guard guard(lock_);
    store_->write(tokens.toJSON(), std::string(tokenKey));
}

bool GoogleDriveClient::hasFullDriveAccess() const {
    auto tokens = loadTokens();
    if (!tokens || !tokens->granted) return false;
    const std::string wanted = driveScope();
    std::string_view rest = *tokens->granted;
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        if (rest.substr(0, space) == wanted) return true;
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return false;
}

std::string GoogleDriveClient::authorizeURL(const std::string& challenge, const std::string& redirectURI,
                                            const std::string& state) const {
    std::string scope;
    for (const auto& one : scopes()) scope += (scope.empty() ? "" : " ") + one;
    return joined(endpoints_.accounts, "o/oauth2/v2/auth") + "?" +
           CloudForm::joined({{"client_id", clientID_},
                              {"redirect_uri", redirectURI},
                              {"response_type", "code"},
                              {"scope", scope},
                              {"code_challenge", challenge},
                              {"code_challenge_method", "S256"},
                              {"access_type", "offline"},
                              {"prompt", "consent"},
                              {"state", state}});
}

Json::Value GoogleDriveClient::tokenRequest(const Form& form) const {
    const CloudResponse response = http_->send(formPost(joined(endpoints_.oauth, "token"), CloudForm::sortedBody(form)));
    const Json::Value object = objectOrEmpty(response.body);
    if (response.status == 200) return object;
    if (auto description = text(object, "error_description")) throw CloudError::signInFailed(*description);
    if (auto code = text(object, "error")) throw CloudError::signInFailed(*code);
    throw CloudError::signInFailed("status " + std::to_string(response.status));
}

void GoogleDriveClient::exchangeCode(const std::string& code, const std::string& verifier,
                                     const std::string& redirectURI) {
    Form form = {{"grant_type", "authorization_code"},
                 {"code", code},
                 {"code_verifier", verifier},
                 {"client_id", clientID_},
                 {"redirect_uri", redirectURI}};
    if (!clientSecret_.empty()) form.emplace_back("client_secret", clientSecret_);
    const Json::Value answer = tokenRequest(form);
    auto refreshToken = text(answer, "refresh_token");
    if (!refreshToken) throw CloudError::signInFailed("no refresh token came back");
    CloudTokens tokens;
    tokens.access = text(answer, "access_token").value_or("");
    tokens.refresh = *refreshToken;
    tokens.expires = after(now_(), lifetime(answer));
    tokens.granted = text(answer, "scope");
    saveTokens(tokens);

    Json::Value user;
    try {
        user = authorizedRequest(joined(endpoints_.openID, "v1/userinfo"));
    } catch (const std::exception&) {
        return;  // connected; the address stays unknown
    }
    tokens.account = text(user, "email");
    saveTokens(tokens);
}

std::string GoogleDriveClient::refresh(bool force) {
    auto tokens = loadTokens();
    if (!tokens) throw CloudError::notConnected();
    if (!force && !tokens->needsRenewal(now_())) return tokens->access;
    const std::string seen = tokens->access;

    // Held across the request: two renewals at once would both spend the
    // refresh token, and one that rotates works only once.
    std::lock_guard renewing(renewal_);
    tokens = loadTokens();
    if (!tokens) throw CloudError::notConnected();
    if (tokens->access != seen && !tokens->needsRenewal(now_())) return tokens->access;

    Form form = {{"grant_type", "refresh_token"}, {"refresh_token", tokens->refresh}, {"client_id", clientID_}};
    if (!clientSecret_.empty()) form.emplace_back("client_secret", clientSecret_);
    const Json::Value answer = tokenRequest(form);
    tokens->access = text(answer, "access_token").value_or("");
    tokens->expires = after(now_(), lifetime(answer));
    if (auto rotated = text(answer, "refresh_token")) tokens->refresh = *rotated;
    if (auto scope = text(answer, "scope")) tokens->granted = *scope;
    saveTokens(*tokens);
    return tokens->access;
}

Json::Value GoogleDriveClient::authorizedRequest(const std::string& url, std::stop_token stop) {
    CloudRetry::Policy policy;
    policy.token = [this](bool force) { return refresh(force); };
    policy.build = jsonRequest(url, "GET");
    policy.http = http_.get();
    policy.pause = pause_;
    policy.errorText = [](std::string_view body) { return errorText(body); };
    policy.stop = std::move(stop);
    return objectOrEmpty(CloudRetry::send(policy).body);
}

void GoogleDriveClient::signOut() noexcept {
    try {
        if (auto tokens = loadTokens())
            (void)http_->send(formPost(joined(endpoints_.oauth, "revoke"), "token=" + alphanumericEncoded(tokens->refresh)));
    } catch (...) {
        // Forgotten here whatever Google says.
    }
    std::lock_guard guard(lock_);
    store_->remove(std::string(tokenKey));
}

std::string GoogleDriveClient::errorText(std::string_view body) {
    const Json::Value object = objectOrEmpty(body);
    if (auto error = object.find("error"); error != object.end())
        if (auto message = text(*error, "message")) return *message;
    return "no reason given";
}

CloudRetry::Builder GoogleDriveClient::jsonRequest(std::string url, std::string method, std::optional<Json::Value> body) {
    return [url = std::move(url), method = std::move(method), body = std::move(body)](const std::string& token) {
        CloudRequest request;
        request.url = url;
        request.method = method;
        request.timeout = platform::Seconds(requestTimeout);
        request.headers = {{"Authorization", "Bearer " + token}};
        if (body) {
            request.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
            try {
                request.body = body->dump();
            } catch (const nlohmann::json::exception& error) {
                // Text that is not UTF-8: nothing goes out.
                throw CloudError::file(std::string("The request could not be written: ") + error.what());
            }
        }
        return request;
    };
}

std::string GoogleDriveClient::filesURL(std::string_view suffix, const std::map<std::string, std::string>& query) const {
    return CloudAudioLoader::driveFilesURL(endpoints_.driveAPI, suffix, query);
}

CloudRetry::Builder GoogleDriveClient::mediaRequest(const std::string& fileID) const {
    CloudAudioLoader::checkDriveID(fileID);
    return jsonRequest(filesURL("/" + fileID, {{"alt", "media"}}), "GET");
}

CloudRetry::Builder GoogleDriveClient::deleteRequest(const std::string& fileID) const {
    CloudAudioLoader::checkDriveID(fileID);
    return jsonRequest(filesURL("/" + fileID, {}), "DELETE");
}

Json::Value GoogleDriveClient::sendJSON(const std::string& url, const std::string& method,
                                        const std::optional<Json::Value>& body, std::stop_token stop) {
    return objectOrEmpty(CloudAudioLoader::request(*this, jsonRequest(url, method, body), std::nullopt, std::move(stop)).body);
}

std::string GoogleDriveClient::quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\'') out += "\\'";
        else out += c;
    }
    return out + "'";
}

std::vector<GoogleDriveClient::Item> GoogleDriveClient::children(const std::string& folderID, std::stop_token stop) {
    std::map<std::string, std::string> query = {{"q", quoted(folderID) + " in parents and trashed = false"},
                                                {"fields", "nextPageToken,files(id,name,mimeType,size)"},
                                                {"pageSize", "1000"},
                                                {"includeItemsFromAllDrives", "true"}};
    std::vector<Item> items;
    std::vector<std::string> tokensSeen;
    for (;;) {
        const Json::Value page = sendJSON(filesURL("", query), "GET", std::nullopt, stop);
        if (auto files = page.find("files"); files != page.end() && files->is_array()) {
            for (const auto& file : *files) {
                auto id = text(file, "id");
                auto name = text(file, "name");
                if (!id || !name) continue;
                Item item{*id, *name, text(file, "mimeType").value_or(""), 0, false};
                if (auto size = text(file, "size")) {
                    try {
                        std::size_t used = 0;
                        const long long value = std::stoll(*size, &used, 10);
                        if (used == size->size() && value >= 0) {
                            item.size = value;
                            item.sizeListed = true;
                        }
                    } catch (const std::exception&) {
                    }
                }
                items.push_back(std::move(item));
            }
        }
        auto next = text(page, "nextPageToken");
        if (!next) return items;
        // A page token offered twice would go round for ever.
        if (std::find(tokensSeen.begin(), tokensSeen.end(), *next) != tokensSeen.end())
            throw CloudError::server(200, "the listing of the folder did not end");
        tokensSeen.push_back(*next);
        query["pageToken"] = *next;
    }
}

std::vector<std::string> GoogleDriveClient::chainOf(std::string_view remotePath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= remotePath.size()) {
        auto slash = remotePath.find('/', start);
        if (slash == std::string_view::npos) slash = remotePath.size();
        if (slash > start) parts.emplace_back(remotePath.substr(start, slash - start));
        start = slash + 1;
    }
    if (!parts.empty() && parts.front() == appFolderName) parts.erase(parts.begin());
    return parts;
}

std::string GoogleDriveClient::appFolderID(Folders& cache) {
    if (auto known = cache.find("/")) return *known;
    if (auto root = chosenRoot()) {
        cache.keep("/", *root);
        return *root;
    }
    const Json::Value found = sendJSON(filesURL("", {{"q", "appProperties has { key='tavrel' and value='root' } and trashed = false"},
                                                     {"fields", "files(id)"},
                                                     {"spaces", "drive"}}),
                                       "GET");
    if (auto files = found.find("files"); files != found.end() && files->is_array() && !files->empty())
        if (auto id = text(files->front(), "id")) {
            cache.keep("/", *id);
            return *id;
        }
    const Json::Value made = sendJSON(filesURL("", {}), "POST",
                                      Json::Value{{"name", appFolderName},
                                                  {"mimeType", folderType},
                                                  {"parents", Json::Value::array({"root"})},
                                                  {"appProperties", {{"tavrel", "root"}}}});
    auto id = text(made, "id");
    if (!id) throw CloudError::server(200, "no folder came back");
    cache.keep("/", *id);
    return *id;
}

std::string GoogleDriveClient::folderID(const std::vector<std::string>& chain, Folders& cache) {
    std::string parent = appFolderID(cache);
    std::string key;
    for (const auto& name : chain) {
        key += "/" + name;
        if (auto known = cache.find(key)) {
            parent = *known;
            continue;
        }
        const Json::Value found =
            sendJSON(filesURL("", {{"fields", "files(id)"},
                                   {"q", "name = " + quoted(name) + " and " + quoted(parent) +
                                             " in parents and mimeType = '" + std::string(folderType) +
                                             "' and trashed = false"}}),
                     "GET");
        std::optional<std::string> id;
        if (auto files = found.find("files"); files != found.end() && files->is_array() && !files->empty())
            id = text(files->front(), "id");
        if (!id) id = createFolder(name, parent);
        cache.keep(key, *id);
        parent = *id;
    }
    return parent;
}

std::string GoogleDriveClient::folderIDForPath(const std::string& remotePath, Folders& cache) {
    return folderID(chainOf(remotePath), cache);
}

void GoogleDriveClient::prepareFolders(const std::vector<std::string>& remotePaths, Folders& cache) {
    std::vector<std::vector<std::string>> chains;
    for (const auto& path : remotePaths) {
        auto chain = chainOf(path);
        if (!chain.empty()) chain.pop_back();
        if (std::find(chains.begin(), chains.end(), chain) == chains.end()) chains.push_back(std::move(chain));
    }
    for (const auto& chain : chains) folderID(chain, cache);
}

std::string GoogleDriveClient::createFolder(const std::string& name, const std::string& parentID) {
    const Json::Value made = sendJSON(
        filesURL("", {}), "POST",
        Json::Value{{"name", name}, {"mimeType", folderType}, {"parents", Json::Value::array({parentID})}});
    auto id = text(made, "id");
    if (!id) throw CloudError::server(200, "no folder came back");
    return *id;
}

void GoogleDriveClient::shareWithAnyone(const std::string& fileID) {
    CloudAudioLoader::checkDriveID(fileID);
    (void)sendJSON(filesURL("/" + fileID + "/permissions", {{"fields", "id"}}), "POST",
                   Json::Value{{"type", "anyone"}, {"role", "reader"}});
}

void GoogleDriveClient::deleteFile(const std::string& fileID) {
    (void)CloudAudioLoader::request(*this, deleteRequest(fileID));
}

std::optional<std::string> GoogleDriveClient::webLink(const std::string& remotePath, Folders& cache) {
    const std::string id = folderIDForPath(remotePath, cache);
    CloudAudioLoader::checkDriveID(id);
    const Json::Value answer = sendJSON(filesURL("/" + id, {{"fields", "webViewLink"}}), "GET");
    auto link = text(answer, "webViewLink");
    if (!link || !Kestrix::hostOf(*link)) return std::nullopt;
    return link;
}

}  // namespace tavrel
