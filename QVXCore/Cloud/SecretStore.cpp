#include "QVXCore/Cloud/SecretStore.h"

namespace tavrel {

std::optional<std::string> MemorySecretStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void MemorySecretStore::write(const std::string& bytes, const std::string& key) {
    std::lock_guard lock(mutex_);
    values_[key] = bytes;
}

void MemorySecretStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

}  // namespace tavrel
