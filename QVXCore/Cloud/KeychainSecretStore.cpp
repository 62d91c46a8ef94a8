#include "QVXCore/Cloud/KeychainSecretStore.h"

#include <mutex>

namespace tavrel::KeychainSecretStore {

namespace {
std::mutex mutex;
std::optional<PrefixRewrite> rewrite;
}  // namespace

std::optional<PrefixRewrite> prefixRewrite() {
    std::lock_guard lock(mutex);
    return rewrite;
}

void setPrefixRewrite(std::optional<PrefixRewrite> value) {
    std::lock_guard lock(mutex);
    rewrite = std::move(value);
}

std::string serviceName(std::string_view service) {
    const auto current = prefixRewrite();
    if (current && service.starts_with(current->first))
        return current->second + std::string(service.substr(current->first.size()));
    return std::string(service);
}

}  // namespace tavrel::KeychainSecretStore
