#include "QVXCore/Cloud/KeychainSecretStore.h"

#include <libsecret/secret.h>

#include <memory>
#include <mutex>

namespace tavrel {

namespace {

std::mutex rewriteMutex;
std::optional<KeychainSecretStore::PrefixRewrite> rewrite;

const SecretSchema* schema() {
    static const SecretSchema value = {
        "com.oskiva.tavrel.SecretStore",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

std::optional<KeychainSecretStore::PrefixRewrite> KeychainSecretStore::prefixRewrite() {
    std::lock_guard lock(rewriteMutex);
    return rewrite;
}

void KeychainSecretStore::setPrefixRewrite(std::optional<PrefixRewrite> value) {
    std::lock_guard lock(rewriteMutex);
    rewrite = std::move(value);
}

std::string KeychainSecretStore::serviceName(std::string_view service) {
    const auto current = prefixRewrite();
    if (current && service.starts_with(current->first))
        return current->second + std::string(service.substr(current->first.size()));
    return std::string(service);
}

KeychainSecretStore::KeychainSecretStore(std::string_view service) : service_(serviceName(service)) {}

std::optional<std::string> KeychainSecretStore::read(const std::string& key) {
    GError* rawError = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &rawError, "service", service_.c_str(),
                                                            "account", key.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(rawError);
    if (error || !value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return out;
}

void KeychainSecretStore::write(const std::string& bytes, const std::string& key) {
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream");
    GError* rawError = nullptr;
    const std::string label = service_ + " " + key;
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                              nullptr, &rawError, "service", service_.c_str(),
                                                              "account", key.c_str(), nullptr);
    secret_value_unref(value);
    std::unique_ptr<GError, ErrorFree> error(rawError);
    if (!stored || error)
        throw Failure("The secret couldn't be kept in the keyring: " +
                      std::string(error && error->message ? error->message : "no keyring answered") + ".");
}

void KeychainSecretStore::remove(const std::string& key) {
    GError* rawError = nullptr;
    secret_password_clear_sync(schema(), nullptr, &rawError, "service", service_.c_str(), "account", key.c_str(),
                               nullptr);
    if (rawError) g_error_free(rawError);
}

}  // namespace tavrel
