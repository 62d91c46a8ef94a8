#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The keyed store of secrets. For now only the rewrite of its service names,
// which the entry point sets for the pro-tools edition so that its secrets
// never mix with the full product's.
namespace tavrel::KeychainSecretStore {

using PrefixRewrite = std::pair<std::string, std::string>;  // find, put in its place

std::optional<PrefixRewrite> prefixRewrite();
void setPrefixRewrite(std::optional<PrefixRewrite> rewrite);

// `service` with a leading first prefix replaced by the second.
std::string serviceName(std::string_view service);

}  // namespace tavrel::KeychainSecretStore
