#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/StemExport/StemFile.h"

namespace tavrel {

// The Live side of an export run. What it does around Live's own export
// window: the checks and naming of the files Live wrote, and putting solos
// and the loop back through the bridge.
class LiveExportEnvironment {
public:
    // A file Live wrote, by name, and its length in seconds.
    struct Measured {
        std::string name;
        double seconds = 0;
        bool operator==(const Measured&) const = default;
    };

    struct Named {
        std::map<std::string, std::filesystem::path> delivered;  // track name to its file
        std::vector<std::string> lines;
        bool operator==(const Named&) const = default;
    };

    static constexpr std::string_view lengthCheckName = "Every file is the song's length";
    static const std::set<std::string>& audioExtensions();

    // Checks and naming (synchronous, on the export's thread).
    static StemCheck lengthCheck(std::string_view leading, const std::vector<Measured>& files, double songSeconds);
    static std::vector<Measured> offLengthFiles(const std::vector<Measured>& files, double songSeconds,
                                                double tolerance);
    // Names the files Live wrote after the chosen tracks and moves the rest
    // into the side folder; never replaces a file and never deletes one.
    static Named matchFiles(const std::vector<std::filesystem::path>& written, const std::filesystem::path& folder,
                            const std::vector<std::string>& allNames, const std::vector<std::string>& chosen,
                            std::string_view sideName);
    static std::vector<std::filesystem::path> audioFiles(const std::vector<std::filesystem::path>& files,
                                                         const std::set<std::string>& extensions);
    // The running Live's short version, up to the first space.
    static std::optional<std::string> liveVersion();

    // Through the bridge, one connection a request, so that the bridge is
    // never held while Live's windows are driven.
    static constexpr double ioTimeout = 5;
    static constexpr double turnTimeout = 15;
    // The tracks whose solo did not take.
    static std::vector<AbletonBridge::Track> soloTracks(const std::vector<AbletonBridge::Track>& tracks);
    static void restoreLoop(const std::optional<AbletonBridge::Loop>& loop);
};

}  // namespace tavrel
