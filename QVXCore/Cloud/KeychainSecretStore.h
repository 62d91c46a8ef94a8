#pragma once

#include "QVXCore/Cloud/SecretStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel {

// The secret store over the desktop's Secret Service (libsecret): one item
// per key, with the attributes "service" and "account" (the key). Without a
// Secret Service, read gives none and write fails with a sentence.
class KeychainSecretStore final : public SecretStore {
public:
    using PrefixRewrite = std::pair<std::string, std::string>;  // find, put in its place

    // The process-wide swap of a leading service prefix, which the entry
    // point sets for the pro-tools edition so that its secrets never mix with
    // the full product's. Stores made afterwards use it.
    static std::optional<PrefixRewrite> prefixRewrite();
    static void setPrefixRewrite(std::optional<PrefixRewrite> rewrite);
    // `service` with a leading first prefix replaced by the second.
    static std::string serviceName(std::string_view service);

    explicit KeychainSecretStore(std::string_view service);
    const std::string& service() const { return service_; }

    std::optional<std::string> read(const std::string& key) override;
    // Replaces the item in one call: never a moment without it.
    void write(const std::string& bytes, const std::string& key) override;
    void remove(const std::string& key) override;

private:
    std::string service_;
};

}  // namespace tavrel
