#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

namespace BlankStem {

// Whether a stem carries anything.
struct Verdict {
    enum Case { playing, silent, onlyFloor };
    Case kind = playing;
    double floorDb = 0;  // onlyFloor: the level of the floor that is all it holds

    static Verdict makePlaying() { return {playing, 0}; }
    static Verdict makeSilent() { return {silent, 0}; }
    static Verdict makeOnlyFloor(double db) { return {onlyFloor, db}; }

    // "nothing on it", "only a noise floor, about −62 dBFS"; none when playing.
    std::optional<std::string> reason() const;
    bool operator==(const Verdict&) const = default;
};

// From the levels of all 10 ms windows (any order) and the file's peak.
Verdict verdict(const std::vector<float>& windowLevelsDb, double peakDb);

}  // namespace BlankStem

// Removes the file at `path`, else moves it to the Trash; true when nothing
// is left there (also when there was nothing).
bool removeOrTrash(const std::filesystem::path& path);

}  // namespace tavrel
