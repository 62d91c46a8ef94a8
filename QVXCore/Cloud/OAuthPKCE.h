#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The PKCE pair of one sign-in (S256).
struct OAuthPKCE {
    std::string verifier;
    std::string challenge;  // base64url(SHA-256(verifier)), 43 characters

    // A fresh pair: 48 random bytes as base64url, 64 characters.
    static OAuthPKCE fresh();
    static OAuthPKCE fromVerifier(std::string verifier);
    // Standard base64 with "+" → "-", "/" → "_" and no "=".
    static std::string base64URL(std::string_view bytes);
    // A fresh state text for one sign-in (24 random bytes, base64url).
    static std::string freshState();

    bool operator==(const OAuthPKCE&) const = default;
};

// The stored token record of one cloud account.
struct CloudTokens {
    std::string access;
    std::string refresh;
    platform::WallTime expires{};
    std::optional<std::string> account;
    std::optional<std::string> granted;

    bool operator==(const CloudTokens&) const = default;

    // Tokens are kept while more than this is left of them.
    static constexpr double renewalMargin = 300;
    bool needsRenewal(platform::WallTime now) const;

    std::string toJSON() const;
    // None when the text is not JSON or lacks "access", "refresh" or "expires".
    static std::optional<CloudTokens> fromJSON(std::string_view text);
};

}  // namespace tavrel
