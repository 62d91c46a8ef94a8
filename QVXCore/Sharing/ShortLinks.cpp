#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Sharing/LinkParts.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <fmt/format.h>

#include <memory>
#include <mutex>

namespace tavrel::ShortLink {

namespace {

constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

struct Source {
    std::mutex lock;
    RandomSource source;
};

Source& randomSource() {
    static Source instance;
    return instance;
}

bool fillRandom(unsigned char* bytes, std::size_t count) {
    RandomSource source;
    {
        std::lock_guard guard(randomSource().lock);
        source = randomSource().source;
    }
    if (source) return source(bytes, count);
    return RAND_bytes(bytes, static_cast<int>(count)) == 1;
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const EVP_CIPHER* gcmFor(std::size_t keySize) {
    switch (keySize) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
    }
}

}  // namespace

void setRandomSourceForTests(RandomSource source) {
    std::lock_guard guard(randomSource().lock);
    randomSource().source = std::move(source);
}

std::optional<Key> freshKey() {
    Key key{};
    if (!fillRandom(key.data(), key.size())) return std::nullopt;
    return key;
}

std::string digest(const CloudShare& share) {
    const std::string payload = DeliveryLink::payloadData(share);
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), hash);
    std::string out;
    for (int i = 0; i < 12; ++i) out += fmt::format("{:02x}", hash[i]);
    return out;
}

Sealed seal(const CloudShare& share, const Key& key) {
    const std::string payload = DeliveryLink::payloadData(share);
    std::string box(nonceSize + payload.size() + tagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    // A nonce that is not random could repeat under a reused key.
    if (!fillRandom(out, nonceSize)) throw CloudError::file("No random numbers for the short link.");
    Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    const bool sealed =
        context && EVP_EncryptInit_ex(context.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), out) == 1 &&
        (payload.empty() ||
         EVP_EncryptUpdate(context.get(), out + nonceSize, &written,
                           reinterpret_cast<const unsigned char*>(payload.data()), static_cast<int>(payload.size())) == 1) &&
        EVP_EncryptFinal_ex(context.get(), out + nonceSize + written, &written) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + nonceSize + payload.size()) == 1;
    if (!sealed) throw CloudError::file("The short link could not be sealed.");
    const std::string keyBytes(reinterpret_cast<const char*>(key.data()), key.size());
    return {base64URL(box), base64URL(keyBytes), digest(share)};
}

std::optional<std::string> open(std::string_view boxText, std::string_view keyText) {
    auto box = base64URLDecoded(boxText);
    auto key = base64URLDecoded(keyText);
    if (!box || !key || box->size() < nonceSize + tagSize) return std::nullopt;
    const EVP_CIPHER* cipher = gcmFor(key->size());
    if (!cipher) return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(box->data());
    const std::size_t length = box->size() - nonceSize - tagSize;
    std::string plain(length, '\0');
    std::string tag = box->substr(nonceSize + length);
    Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->data()), in) == 1 &&
        (length == 0 || EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                                          in + nonceSize, static_cast<int>(length)) == 1) &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &written) == 1;
    if (!opened) return std::nullopt;
    return plain;
}

std::optional<std::string> url(std::string_view code, std::string_view keyText) {
    if (Text::characterCount(code) != 10 || codeHasBadCharacter(code)) return std::nullopt;
    if (keyText.empty() || keyHasBadCharacter(keyText)) return std::nullopt;
    std::string joined = base() + std::string(code) + "#" + std::string(keyText);
    if (!LinkParts::split(joined)) return std::nullopt;
    return joined;
}

std::string accountBase() {
    if (auto setting = settingValue("accountServiceURL"); setting && setting->is_string() && !setting->get<std::string>().empty())
        return setting->get<std::string>();
    return "https://api.oskiva.com/";
}

std::optional<ShortLinkKept> make(const CloudShare& share, const std::optional<AccountSession>& session,
                                  CloudHTTP& http, const std::string& base) {
    if (!session || !session->token || SettingsStore::checkMode()) return std::nullopt;
    // Never a zero or guessable key: no random bytes, no link.
    auto key = freshKey();
    if (!key) return std::nullopt;
    Sealed sealed;
    try {
        sealed = seal(share, *key);
    } catch (const CloudError&) {
        return std::nullopt;
    }
    CloudRequest request;
    request.url = base + (base.ends_with('/') ? "" : "/") + "v1/links";
    request.method = "POST";
    request.timeout = platform::Seconds(10);
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + *session->token}};
    request.body = Json::Value{{"data", sealed.box}}.dump();
    CloudResponse response;
    try {
        response = http.send(request);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (response.status != 200) return std::nullopt;
    auto answer = Json::parse(response.body);
    if (!answer || !answer->is_object()) return std::nullopt;
    auto id = answer->find("id");
    if (id == answer->end() || !id->is_string()) return std::nullopt;
    auto link = url(id->get<std::string>(), sealed.key);
    if (!link) return std::nullopt;
    return ShortLinkKept{*link, sealed.digest};
}

std::string link(const CloudShare& share) {
    if (share.shortLink && share.shortLink->digest == digest(share)) return share.shortLink->url;
    return DeliveryLink::cardLink(share);
}

std::string qrLink(const CloudShare& share) {
    if (share.shortLink && share.shortLink->digest == digest(share)) return share.shortLink->url;
    CloudShare bare = share;
    bare.card.reset();
    bare.listen.reset();
    bare.download.reset();
    bare.stream.reset();
    return DeliveryLink::cardLink(bare);
}

}  // namespace tavrel::ShortLink
