#pragma once

#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Who owns which share of a song: the composition and the master tables and
// the people asked to sign.
struct SplitSheet {
    using RowID = NamingProfile::ID;  // a fresh random UUID per party, never stored

    struct Party {
        RowID id = RowID::random();
        std::string name;
        std::string email;
        std::string role;
        double share = 0;  // percent
        std::optional<std::string> pro;
        std::optional<std::string> ipi;
        std::optional<std::string> publisher;

        Party() = default;
        Party(std::string name, std::string email, std::string role, double share,
              std::optional<std::string> pro = std::nullopt, std::optional<std::string> ipi = std::nullopt,
              std::optional<std::string> publisher = std::nullopt)
            : name(std::move(name)),
              email(std::move(email)),
              role(std::move(role)),
              share(share),
              pro(std::move(pro)),
              ipi(std::move(ipi)),
              publisher(std::move(publisher)) {}
        bool operator==(const Party&) const = default;

        // "name" and "email" trimmed, "role", "share"; with the rights fields
        // also "pro", "ipi" and "publisher" (null when absent, and for ipi and
        // publisher also when empty).
        Json::Value outgoingObject(bool withRights) const;
    };

    struct Signer {
        std::string email;
        std::string name;
        std::optional<double> signedAt;
        std::optional<std::string> typedName;
        std::optional<bool> sent;
        bool operator==(const Signer&) const = default;
    };

    struct Summary {
        std::string status;
        std::int64_t people = 0;
        std::int64_t signed_ = 0;
        bool operator==(const Summary&) const = default;
        // "signed", "2 of 3 signed" or "draft".
        std::string text() const;
    };

    struct Role {
        std::string_view value;
        std::string_view label;
    };
    static const std::vector<Role>& compositionRoles();
    static const std::vector<Role>& masterRoles();
    static const std::vector<std::string_view>& pros();
    static constexpr std::int64_t maxPeople = 20;
    static constexpr std::int64_t maxNameLength = 120;
    static constexpr std::int64_t maxNotesLength = 2000;

    std::optional<std::string> id;
    std::int64_t version = 0;
    std::string status = "draft";
    std::string notes;
    std::vector<Party> composition;
    std::vector<Party> master;
    std::vector<Signer> signers;

    bool operator==(const SplitSheet&) const = default;

    // One party in each table: the owner, 100% as writer & composer and as
    // producer.
    static SplitSheet starting(const std::string& ownerName, const std::string& ownerEmail);
    // The first problem to fix, as a sentence; none when the sheet is valid.
    std::optional<std::string> validate() const;
    // Shares in hundredths of a percent, each rounded half away from zero.
    static std::int64_t totalHundredths(const std::vector<Party>& parties);
    // Shares totalling exactly 100, the remainder to the last person.
    static std::vector<double> evenShares(std::int64_t count);
    // "100%", "99.5%", "99.05%", "0.1%".
    static std::string percentText(std::int64_t hundredths);
    Json::Value outgoingObject() const;
    bool hasSameContent(const SplitSheet& other) const;
    using ContentRow = std::vector<std::optional<std::string>>;
    static std::vector<ContentRow> contentRows(const std::vector<Party>& parties);
    std::string statusLine() const;
};

// Stored forms. Reading throws SongJson::DecodeError where a record fails.
Json::Value toJSON(const SplitSheet& sheet);
SplitSheet splitSheetFromJSON(const Json::Value& json);
Json::Value toJSON(const SplitSheet::Party& party);
SplitSheet::Party splitPartyFromJSON(const Json::Value& json);
Json::Value toJSON(const SplitSheet::Signer& signer);
SplitSheet::Signer splitSignerFromJSON(const Json::Value& json);
Json::Value toJSON(const SplitSheet::Summary& summary);
SplitSheet::Summary splitSummaryFromJSON(const Json::Value& json);

}  // namespace tavrel
