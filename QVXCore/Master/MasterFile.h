#pragma once

#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/StemExport/StemFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

struct ReportFile;

// One bounced master file as read back.
struct MasterFile {
    std::filesystem::path url;
    MasterSpec::Format format = MasterSpec::Format::pcm;
    double seconds = 0;
    double sampleRate = 0;
    int channels = 0;
    std::optional<int> bitDepth;  // PCM files only
    bool isFloat = false;
    double peakDb = -200;
    std::optional<int> bitRate;  // kbit/s, MP3 and AAC files whose rate could be read

    bool operator==(const MasterFile&) const = default;

    // Its row in the delivery report (QVXCore/Delivery/ReportFile.h).
    ReportFile describe() const;

    // Measured as every delivered file is; none when it cannot be.
    static std::optional<MasterFile> read(const std::filesystem::path& url, MasterSpec::Format format);
    // The stated bit rate in kbit/s (halves away from zero); none when the
    // file does not open or states none.
    static std::optional<int> readBitRate(const std::filesystem::path& url);
    // Bits per second as whole kbit/s, halves away from zero; none for 0.
    static std::optional<int> kilobits(long long bitsPerSecond);
};

// Raw values of a set of formats, in case order.
std::vector<std::string> rawValues(const std::set<MasterSpec::Format>& formats);
// Peaks and lengths of the files, in their order.
std::vector<double> peaks(const std::vector<MasterFile>& files);
std::vector<double> lengths(const std::vector<MasterFile>& files);

// What a master export gives back.
struct MasterBounceResult {
    std::optional<std::filesystem::path> folder;
    std::vector<MasterFile> files;
    std::vector<StemCheck> checks;
    std::optional<std::string> failure;  // a finished sentence when it failed
    std::vector<std::string> settingsReadBack;
    std::vector<std::string> inventory;
    double elapsedSeconds = 0;

    // No failure, at least one check, and none of them a failure.
    bool passed() const;
    // The failure, else "Master bounced — N check(s) did not pass.", else the
    // file count with the warnings or "and every check passed.".
    std::string summary() const;
};

}  // namespace tavrel
