#pragma once

#include <string>
#include <utility>

namespace tavrel::ProjectLibrary {

// How opening a project in its DAW went: opened, or failed with a finished
// sentence for the user.
class OpenResult {
public:
    enum class Kind { failed, opened };

    static OpenResult opened() { return OpenResult(Kind::opened, {}); }
    static OpenResult failed(std::string sentence) { return OpenResult(Kind::failed, std::move(sentence)); }

    Kind kind() const { return kind_; }
    bool isOpened() const { return kind_ == Kind::opened; }
    // Empty for an opened result.
    const std::string& sentence() const { return sentence_; }

    bool operator==(const OpenResult&) const = default;

private:
    OpenResult(Kind kind, std::string sentence) : kind_(kind), sentence_(std::move(sentence)) {}

    Kind kind_;
    std::string sentence_;
};

}  // namespace tavrel::ProjectLibrary
