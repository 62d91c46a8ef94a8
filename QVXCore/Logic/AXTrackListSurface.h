#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Geometry.h"
#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Logic's track list read through the accessibility interface: the rows of
// the "Tracks header" group in the main window, one screenful at a time.
// One operation makes one surface and keeps it while it works; the caches
// (rows already walked, triangles, captured colours, the header group) make
// its many reads cheap. Not for two threads at once.
class AXTrackListSurface final : public TrackListSurface {
public:
    // What the walk of one row's elements found.
    struct Details {
        bool isFolder = false;
        std::optional<bool> muted;
        std::optional<bool> soloed;
        std::optional<bool> recordEnabled;
        std::optional<bool> hasFocus;
        std::optional<std::string> fieldName;  // the name field's description
        bool operator==(const Details&) const = default;
    };

    explicit AXTrackListSurface(int32_t pid);

    std::vector<ListRow> readRows() override;
    bool page(PageDirection direction) override;
    bool toggleFolder(int number) override;
    bool toggleFolderWithOption(int number) override;
    std::optional<std::string> undoTitle() override;
    bool undo() override;
    void pause(double seconds) override;
    std::optional<int> firstRowNumber() override;
    std::optional<bool> toggleHiddenTracks(bool shown) override;
    std::vector<ListRow> readRowsWithoutColours() override;

    // The key of every per-row cache: "12|Kick In" (the name empty when the
    // description quotes none), so a renamed or renumbered track is new here.
    static std::string rowKey(int number, const std::optional<std::string>& quotedName);

    int32_t pid() const { return pid_; }
    // When on, readRows captures the colours of rows on screen from the
    // window's pixels. Switch it on only with the screen-recording permission.
    bool readsColours = false;
    // Set once this surface brought Logic forward or clicked in it.
    bool activated() const { return activated_; }
    // For reports: accessibility messages sent, window captures that failed
    // (at 2 no more are tried), one line per attempt to show or hide hidden
    // tracks.
    int messages() const { return messages_; }
    int captureFailures() const { return captureFailures_; }
    const std::vector<std::string>& hideToggleLog() const { return hideToggleLog_; }

private:
    using Element = platform::AXElement;

    struct Candidate {
        std::string key;
        platform::ScreenRect frame;
        std::size_t index = 0;
    };
    struct TopRow {
        bool readable = false;  // the header group and a first row were there
        std::optional<int> number;
        std::optional<double> top;
    };

    // Several attributes of one element in one request: absent values where
    // the read failed.
    std::vector<std::optional<platform::AXValue>> attributeValues(const Element& element,
                                                                 const std::vector<std::string_view>& names);
    std::vector<Element> headerChildren(const Element& header);
    std::optional<Element> tracksHeader();
    std::optional<Element> tracksArea();
    std::optional<platform::ScreenRect> frameOf(const Element& element);
    Details rowDetails(const Element& row, const std::string& key);
    std::optional<bool> folderState(const Element& row, const std::string& key);
    std::vector<ListRow> read(bool captureColours);
    void captureColours(std::vector<ListRow>& rows, const std::vector<Candidate>& candidates);
    TopRow topRow();
    bool toggle(int number, bool withOption);

    const int32_t pid_;
    bool activated_ = false;
    std::map<std::string, int> colours_;
    int captureFailures_ = 0;
    std::map<std::string, int> colourTried_;
    std::map<std::string, Details> details_;
    std::map<std::string, std::pair<Element, Element>> triangles_;  // row, its triangle
    std::optional<Element> cachedHeader_;
    std::optional<Element> cachedArea_;
    int messages_ = 0;
    std::vector<std::string> hideToggleLog_;
};

}  // namespace tavrel
