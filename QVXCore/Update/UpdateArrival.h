#pragma once

#include "QVXCore/Support/Json.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrel::Update {

// What an update that has just arrived brings: the version before, the one
// now running, and its notes.
struct UpdateArrival {
    struct Fixed {
        std::string character;  // one user-perceived character, drawn unchanged
        bool operator==(const Fixed&) const = default;
    };
    struct Digit {
        int from = 0;
        int to = 0;
        bool rolls = false;
        bool operator==(const Digit&) const = default;
    };
    using Column = std::variant<Fixed, Digit>;

    // A swap logged this many seconds ago or less still greets the user.
    static constexpr double recentWindow = 300;

    std::optional<std::string> from;
    std::string to;
    std::vector<std::string> notes;

    bool operator==(const UpdateArrival&) const = default;

    // One column per character of `to`: digits that changed roll from their
    // old value when the old version has the same shape, every digit rolls
    // from 0 when it does not.
    std::vector<Column> columns() const;

    // The record to show at this launch, if any. `sinceUpdate` is the age in
    // seconds of the last successful swap, when the log reports one.
    static std::optional<UpdateArrival> atLaunch(const std::optional<UpdateArrival>& pending, const std::string& current,
                                                 const std::optional<std::string>& shown,
                                                 std::optional<double> sinceUpdate);

    Json::Value toJson() const;
    // None unless "to" and "notes" are present and of their types.
    static std::optional<UpdateArrival> fromJson(const Json::Value& value);
};

}  // namespace tavrel::Update
