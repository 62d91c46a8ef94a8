#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the music of a delivery ends, and cutting its files there so that
// they all keep one length.
namespace tavrel::MusicEnd {

// Audio below this counts as silence; the common end is always found at it.
inline constexpr double floorDb = -70.0;

// Why a trim failed, as a finished phrase.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The time just after the last sample louder than the floor; none when the
// file cannot be read or is below the floor throughout.
std::optional<double> end(const std::filesystem::path& url, double floorDb);

// Where to cut all the files: where the longest-lasting music ends plus the
// tail (a negative tail counts as 0); none when the files end within 10 ms
// after that anyway.
std::optional<double> commonEnd(const std::vector<std::filesystem::path>& urls, double tailSeconds);

// Shortens the file in place to `seconds`, through a hidden ".trim-…" file
// beside it that then takes its place. False, with the file untouched, when
// the cut would leave nothing or nothing would be cut. Raises Failure; the
// file is then untouched and no temporary file is left behind.
bool trim(const std::filesystem::path& url, double seconds);

// "3:07": whole minutes and seconds, rounded to the nearest second.
std::string label(double seconds);

}  // namespace tavrel::MusicEnd
