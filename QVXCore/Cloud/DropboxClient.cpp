#include "QVXCore/Cloud/DropboxClient.h"

#include "QVXCore/Cloud/CloudUploadPlan.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavrel {

namespace {

using CloudForm::percentEncoded;

std::string joined(const std::string& base, std::string_view path) { return CloudAnswer::joinedURL(base, path); }

using CloudAnswer::text;

double lifetime(const Json::Value& answer) { return CloudAnswer::lifetime(answer, DropboxClient::defaultLifetime); }

using CloudAnswer::after;

Json::Value jsonOrEmpty(std::string_view body) {
    auto parsed = Json::parse(body);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) return Json::Value::object();
    return *parsed;
}

std::string setting(const char* key, std::string fallback) {
    auto value = settingValue(key);
    if (value && value->is_string() && !value->get<std::string>().empty()) return value->get<std::string>();
    return fallback;
}

// Closes on every path; a failure to close is of no interest to a reader.
struct ClosedQuietly {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

DropboxEndpoints DropboxEndpoints::fromSettings() {
    DropboxEndpoints defaults;
    return DropboxEndpoints{setting("dropboxAuthorizeURL", defaults.authorize), setting("dropboxAPIURL", defaults.api),
                     setting("dropboxContentURL", defaults.content)};
}

std::string DropboxClient::appKeyFromSettings() { return setting("dropboxAppKey", ""); }

DropboxClient::DropboxClient(std::string appKey, std::shared_ptr<CloudHTTP> http, std::shared_ptr<SecretStore> store,
                             Endpoints endpoints, Now now, Pause pause)
    : appKey_(std::move(appKey)), http_(std::move(http)), store_(std::move(store)), endpoints_(std::move(endpoints)),
      now_(now ? std::move(now) : Now([] { return platform::clock().now(); })),
      pause_(pause ? std::move(pause) : Pause([](double seconds) { platform::clock().sleep(platform::Seconds(seconds)); })) {}

std::optional<CloudTokens> DropboxClient::loadTokens() const {
    std::lock_guard guard(lock_);
    auto bytes = store_->read(std::string(tokenKey));
    if (!bytes) return std::nullopt;
    return CloudTokens::fromJSON(*bytes);
}

void DropboxClient::saveTokens(const CloudTokens& tokens) const {
    std::lock_guard guard(lock_);
    store_->write(tokens.toJSON(), std::string(tokenKey));
}

std::string DropboxClient::authorizeURL(const std::string& challenge, const std::string& redirectURI,
                                        const std::string& state) const {
    const std::pair<const char*, std::string> items[] = {
        {"client_id", appKey_},        {"response_type", "code"},           {"code_challenge", challenge},
        {"code_challenge_method", "S256"}, {"token_access_type", "offline"}, {"redirect_uri", redirectURI},
        {"state", state},
    };
    std::string url = endpoints_.authorize;
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : items) {
        url += separator;
        url += name;
        url += '=';
        url += percentEncoded(value);
        separator = '&';
    }
    return url;
}

Json::Value DropboxClient::tokenRequest(const std::vector<std::pair<std::string, std::string>>& form) const {
    std::string body = CloudForm::sortedBody(form);
    CloudRequest request;
    request.url = joined(endpoints_.api, "oauth2/token");
    request.method = "POST";
    request.timeout = platform::Seconds(requestTimeout);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = std::move(body);
    const CloudResponse response = http_->send(request);
    auto parsed = Json::parse(response.body);
    const Json::Value object = parsed && parsed->is_object() ? *parsed : Json::Value::object();
    if (response.status == 200) return object;
    if (auto description = text(object, "error_description")) throw CloudError::signInFailed(*description);
    if (auto code = text(object, "error")) throw CloudError::signInFailed(*code);
    throw CloudError::signInFailed("status " + std::to_string(response.status));
}

void DropboxClient::exchangeCode(const std::string& code, const std::string& verifier,
                                 const std::string& redirectURI) {
    const Json::Value answer = tokenRequest({{"grant_type", "authorization_code"},
                                             {"code", code},
                                             {"code_verifier", verifier},
                                             {"client_id", appKey_},
                                             {"redirect_uri", redirectURI}});
    auto refreshToken = text(answer, "refresh_token");
    if (!refreshToken) throw CloudError::signInFailed("no refresh token came back");
    CloudTokens tokens;
    tokens.access = text(answer, "access_token").value_or("");
    tokens.refresh = *refreshToken;
    tokens.expires = after(now_(), lifetime(answer));
    saveTokens(tokens);

    Json::Value account;
    try {
        account = rpc("users/get_current_account");
    } catch (const std::exception&) {
        return;  // the sign-in is done; the account text stays unknown
    }
    if (!account.is_object()) return;
    std::vector<std::string> parts;
    if (auto name = account.find("name"); name != account.end())
        if (auto display = text(*name, "display_name")) parts.push_back(*display);
    if (auto email = text(account, "email")) parts.push_back(*email);
    std::string joinedText;
    for (const auto& part : parts) joinedText += (joinedText.empty() ? "" : " \u00b7 ") + part;
    tokens.account = joinedText;
    saveTokens(tokens);
}

std::string DropboxClient::refresh(bool force) {
    auto tokens = loadTokens();
    if (!tokens) throw CloudError::notConnected();
    if (!force && !tokens->needsRenewal(now_())) return tokens->access;
    const std::string seen = tokens->access;

    // Held across the request: a second renewal with a refresh token the
    // first one has just used up would be refused.
    std::lock_guard renewing(renewal_);
    tokens = loadTokens();
    if (!tokens) throw CloudError::notConnected();
    if (tokens->access != seen && !tokens->needsRenewal(now_())) return tokens->access;

    const Json::Value answer = tokenRequest(
        {{"grant_type", "refresh_token"}, {"refresh_token", tokens->refresh}, {"client_id", appKey_}});
    tokens->access = text(answer, "access_token").value_or("");
    tokens->expires = after(now_(), lifetime(answer));
    if (auto rotated = text(answer, "refresh_token"); rotated && !rotated->empty()) tokens->refresh = *rotated;
    saveTokens(*tokens);
    return tokens->access;
}

void DropboxClient::signOut() noexcept {
    try {
        if (loadTokens()) rpc("auth/token/revoke");
    } catch (...) {
        // Forgotten here whatever Dropbox says.
    }
    std::lock_guard guard(lock_);
    store_->remove(std::string(tokenKey));
}

CloudResponse DropboxClient::send(const std::optional<std::filesystem::path>& destination,
                                  const CloudRetry::Builder& build, std::stop_token stop) {
    CloudRetry::Policy policy;
    policy.token = [this](bool force) { return refresh(force); };
    policy.build = build;
    policy.http = http_.get();
    policy.destination = destination;
    policy.pause = pause_;
    policy.errorText = [](std::string_view body) { return errorText(body); };
    policy.stop = std::move(stop);
    return CloudRetry::send(policy);
}

CloudRequest DropboxClient::rpcRequest(const std::string& token, std::string_view endpoint,
                                       const std::optional<Json::Value>& arguments) const {
    CloudRequest request;
    request.url = joined(endpoints_.api, "2/" + std::string(endpoint));
    request.method = "POST";
    request.timeout = platform::Seconds(requestTimeout);
    request.headers = {{"Authorization", "Bearer " + token}};
    if (arguments) {
        request.headers.emplace_back("Content-Type", "application/json");
        try {
            request.body = arguments->dump();
        } catch (const nlohmann::json::exception&) {
            request.body.clear();
        }
    }
    return request;
}

CloudRequest DropboxClient::contentRequest(const std::string& token, std::string_view endpoint,
                                           const std::string& argument, std::string body) const {
    CloudRequest request;
    request.url = joined(endpoints_.content, "2/" + std::string(endpoint));
    request.method = "POST";
    request.timeout = platform::Seconds(requestTimeout);
    request.headers = {{"Authorization", "Bearer " + token},
                       {"Content-Type", "application/octet-stream"},
                       {"Dropbox-API-Arg", argument}};
    request.body = std::move(body);
    return request;
}

CloudRequest DropboxClient::downloadRequest(const std::string& token, bool zip, const std::string& argument) const {
    CloudRequest request;
    request.url = joined(endpoints_.content, zip ? "2/files/download_zip" : "2/files/download");
    request.method = "POST";
    request.timeout = platform::Seconds(requestTimeout);
    request.headers = {{"Authorization", "Bearer " + token}, {"Dropbox-API-Arg", argument}};
    return request;
}

Json::Value DropboxClient::rpc(std::string_view endpoint, const std::optional<Json::Value>& arguments,
                               std::stop_token stop) {
    const std::string path(endpoint);
    const auto response = send(
        std::nullopt, [&](const std::string& token) { return rpcRequest(token, path, arguments); }, std::move(stop));
    return jsonOrEmpty(response.body);
}

Json::Value DropboxClient::content(std::string_view endpoint, const Json::Value& argument, std::string body,
                                   std::stop_token stop) {
    const std::string header = apiArg(argument);
    const std::string path(endpoint);
    const auto response = send(
        std::nullopt, [&](const std::string& token) { return contentRequest(token, path, header, body); },
        std::move(stop));
    return jsonOrEmpty(response.body);
}

std::vector<std::string> DropboxClient::listNames(const std::string& path) {
    const Json::Value answer = rpc("files/list_folder", Json::Value{{"path", path}, {"limit", 2000}});
    std::vector<std::string> names;
    if (!answer.is_object()) return names;
    auto entries = answer.find("entries");
    if (entries == answer.end() || !entries->is_array()) return names;
    for (const auto& entry : *entries)
        if (auto name = text(entry, "name")) names.push_back(*name);
    return names;
}

void DropboxClient::download(const std::string& path, const std::filesystem::path& destination, bool zip,
                             std::stop_token stop) {
    const std::string header = apiArg(Json::Value{{"path", path}});
    send(destination, [&](const std::string& token) { return downloadRequest(token, zip, header); }, std::move(stop));
}

std::optional<std::string> DropboxClient::sendFile(const std::filesystem::path& file, const Json::Value& commit,
                                                   const Progress& progress, std::stop_token stop) {
    const std::string name = file.filename().string();
    std::unique_ptr<std::FILE, ClosedQuietly> handle(std::fopen(file.c_str(), "rb"));
    struct stat info {};
    if (!handle || ::fstat(::fileno(handle.get()), &info) != 0 || !S_ISREG(info.st_mode))
        throw CloudError::file("Can't read " + name + ".");
    const std::int64_t size = info.st_size;
    const auto report = [&](std::int64_t sent) {
        if (progress) progress(sent);
    };
    const auto readPiece = [&](std::int64_t most) {
        std::string piece(static_cast<std::size_t>(most), '\0');
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), handle.get());
        if (std::ferror(handle.get())) throw CloudError::file("Can't read " + name + ".");
        piece.resize(got);
        return piece;
    };

    if (size <= pieceSize) {
        std::string whole = readPiece(size);
        // A file that grew since it was measured still goes whole.
        while (!std::feof(handle.get())) {
            std::string more = readPiece(pieceSize);
            if (more.empty()) break;
            whole += more;
        }
        const std::int64_t sent = static_cast<std::int64_t>(whole.size());
        const Json::Value answer = content("files/upload", commit, std::move(whole), stop);
        report(sent);
        return text(answer, "path_display");
    }

    std::string piece = readPiece(pieceSize);
    std::int64_t offset = static_cast<std::int64_t>(piece.size());
    const Json::Value started = content("files/upload_session/start", Json::Value{{"close", false}}, std::move(piece), stop);
    auto session = text(started, "session_id");
    if (!session) throw CloudError::server(200, "no upload session");
    report(offset);
    for (;;) {
        piece = readPiece(pieceSize);
        const std::int64_t length = static_cast<std::int64_t>(piece.size());
        if (length == 0 && offset < size) throw CloudError::file(name + " changed while it was being sent.");
        const Json::Value cursor{{"session_id", *session}, {"offset", offset}};
        if (offset + length < size) {
            const std::string header = apiArg(Json::Value{{"cursor", cursor}, {"close", false}});
            send(std::nullopt,
                 [&](const std::string& token) {
                     return contentRequest(token, "files/upload_session/append_v2", header, piece);
                 },
                 stop);
            offset += length;
            report(offset);
            continue;
        }
        const Json::Value answer =
            content("files/upload_session/finish", Json::Value{{"cursor", cursor}, {"commit", commit}}, std::move(piece), stop);
        report(offset + length);
        return text(answer, "path_display");
    }
}

void DropboxClient::uploadFile(const std::filesystem::path& file, const std::string& remotePath,
                               const Progress& progress, std::stop_token stop) {
    const std::string full = CloudUploadPlan::remotePath(remotePath, chosenRoot());
    sendFile(file, Json::Value{{"path", full}, {"mode", "overwrite"}, {"autorename", false}, {"mute", true}}, progress,
             std::move(stop));
}

std::string DropboxClient::sharedLink(const std::string& remotePath) {
    const std::string full = CloudUploadPlan::remotePath(remotePath, chosenRoot());
    const auto isLink = [](const std::optional<std::string>& url) {
        return url && (url->starts_with("https://") || url->starts_with("http://"));
    };
    Json::Value answer;
    try {
        answer = rpc("sharing/create_shared_link_with_settings",
                     Json::Value{{"path", full}, {"settings", {{"requested_visibility", "public"}}}});
    } catch (const CloudError& error) {
        if (error.kind() != CloudError::Case::server || error.status() != 409 ||
            error.message().find("shared_link_already_exists") == std::string::npos)
            throw;
        const Json::Value listed = rpc("sharing/list_shared_links", Json::Value{{"path", full}, {"direct_only", true}});
        if (listed.is_object())
            if (auto links = listed.find("links"); links != listed.end() && links->is_array() && !links->empty())
                if (auto url = text(links->front(), "url"); isLink(url)) return *url;
        throw CloudError::server(200, "no link came back");
    }
    if (auto url = text(answer, "url"); isLink(url)) return *url;
    throw CloudError::server(200, "no link came back");
}

std::string DropboxClient::apiArg(const Json::Value& argument) {
    try {
        return argument.dump(-1, ' ', true);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::string DropboxClient::errorText(std::string_view body) {
    if (auto parsed = Json::parse(body))
        if (auto summary = text(*parsed, "error_summary")) return *summary;
    const std::string_view head = body.substr(0, 200);
    if (!Text::isValidUTF8(head)) return "no reason given";
    return std::string(head);
}

void DropboxClient::setChosenRoot(std::optional<std::string> root) {
    std::lock_guard guard(rootLock_);
    chosenRoot_ = std::move(root);
}

std::optional<std::string> DropboxClient::chosenRoot() const {
    std::lock_guard guard(rootLock_);
    return chosenRoot_;
}

}  // namespace tavrel
