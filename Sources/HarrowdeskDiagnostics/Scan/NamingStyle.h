#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/Suggestion.h"
#include "QVXCore/Naming/TrackInput.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <QObject>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The naming page's rules and its saving, without widgets.
namespace tavrel::app {

class ScanViewModel;

namespace NamingStyle {
inline constexpr double saveDelay = 0.4;
inline constexpr int shortestName = 8;
inline constexpr int longestName = 80;

// The unknown tokens of a pattern in order, "… is not a token; it will be
// dropped."; none when every token is known.
std::optional<std::string> unknownTokenLine(const std::string& format);
// The warning under "allow".
std::optional<std::string> duplicatesWarning(NamingProfile::Numbering numbering);
// The style with the role's own word set; spaces and tabs around it are
// trimmed, and nothing left removes the entry.
NamingProfile withRoleName(NamingProfile profile, TrackRole role, const std::string& typed);
NamingProfile forgetting(NamingProfile profile, const std::string& key);
// The five sample tracks and what the style makes of them.
const std::vector<TrackInput>& previewTracks();
std::vector<std::pair<std::string, std::string>> preview(const NamingProfile& profile);
// A built-in's name that was never stored cannot be deleted.
bool canDelete(const NamingProfile& profile, const std::vector<NamingProfile>& stored);
// The labels of the editor's choices.
std::string label(NamingProfile::Casing casing);
std::string label(NamingProfile::Separator separator);
std::string label(NamingProfile::Numbering numbering);
}  // namespace NamingStyle

// Writes the edited style 0.4 s after the last edit. Choosing another style
// while a write waits stores the edited one first, so the edit is kept.
class NamingStyleSaver final : public QObject {
    Q_OBJECT
public:
    explicit NamingStyleSaver(ScanViewModel& model, QObject* parent = nullptr);
    ~NamingStyleSaver() override;
    bool isPending() const { return pending_.has_value(); }

private:
    void profileChanged();

    ScanViewModel& model_;
    NamingProfile last_;
    std::optional<MainScheduler::JobId> pending_;
};

}  // namespace tavrel::app
