#include "QVXCore/Cloud/OAuthPKCE.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace tavrel {

namespace {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no secure random bytes");
    return bytes;
}

}  // namespace

std::string OAuthPKCE::base64URL(std::string_view bytes) {
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const char c = static_cast<char>(out[static_cast<std::size_t>(i)]);
        if (c == '=') continue;
        text += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

OAuthPKCE OAuthPKCE::fromVerifier(std::string verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    std::string challenge = base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
    return OAuthPKCE{std::move(verifier), std::move(challenge)};
}

OAuthPKCE OAuthPKCE::fresh() { return fromVerifier(base64URL(randomBytes(48))); }

std::string OAuthPKCE::freshState() { return base64URL(randomBytes(24)); }

bool CloudTokens::needsRenewal(platform::WallTime now) const {
    return std::chrono::duration<double>(expires - now).count() <= renewalMargin;
}

std::string CloudTokens::toJSON() const {
    Json::Value object = Json::Value::object();
    object["access"] = access;
    object["refresh"] = refresh;
    object["expires"] = Json::toReferenceSeconds(expires);
    Json::setOptional(object, "account", account);
    Json::setOptional(object, "granted", granted);
    return Json::dump(object);
}

std::optional<CloudTokens> CloudTokens::fromJSON(std::string_view text) {
    auto value = Json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    const auto& object = *value;
    auto access = object.find("access");
    auto refresh = object.find("refresh");
    auto expires = object.find("expires");
    if (access == object.end() || !access->is_string() || refresh == object.end() || !refresh->is_string() ||
        expires == object.end() || !expires->is_number())
        return std::nullopt;
    const double seconds = expires->get<double>();
    // Far past any real expiry; beyond it the time point would overflow.
    if (!(seconds > -1e10 && seconds < 1e10)) return std::nullopt;
    CloudTokens tokens;
    tokens.access = access->get<std::string>();
    tokens.refresh = refresh->get<std::string>();
    tokens.expires = Json::fromReferenceSeconds(seconds);
    for (const char* key : {"account", "granted"}) {
        auto member = object.find(key);
        if (member == object.end()) continue;
        if (!member->is_string()) return std::nullopt;
        (std::string_view(key) == "account" ? tokens.account : tokens.granted) = member->get<std::string>();
    }
    return tokens;
}

}  // namespace tavrel
