#pragma once

#include <optional>
#include <string>

namespace tavrel {

struct DeliverySpec;
struct MasterSpec;

// The file format of a Pro Tools bounce, in the scripting service's words.
struct ProToolsBounceFormat {
    enum class FileType { wav, aiff };
    enum class BitDepth { b16, b24, b32Float };

    std::string fileType;    // "EM_WAV" or "EM_AIFF"
    std::string bitDepth;    // "Bit16", "Bit24" or "Bit32Float"
    std::string sampleRate;  // "SR_None" (the session's rate) or "SR_48000" and the like
    bool multipleMono = false;

    bool operator==(const ProToolsBounceFormat&) const = default;

    // WAV, 24-bit, the session's rate, interleaved.
    static const ProToolsBounceFormat& standard();

    // `rateHz` none keeps the session's rate.
    static ProToolsBounceFormat make(FileType fileType, BitDepth bitDepth,
                                     std::optional<int> rateHz, bool multipleMono);

    static std::string fileTypeWord(FileType fileType);
    static std::string bitDepthWord(BitDepth bitDepth);
    static std::string sampleRateWord(std::optional<int> rateHz);

    // "EF_MultipleMono" or "EF_Interleaved".
    std::string exportFormatWord() const;

    // None for "SR_None" or a rate word whose number does not read.
    std::optional<double> sampleRateHz() const;

    // Stems keep the session's rate and are interleaved. None for CAF, which
    // Pro Tools does not bounce.
    static std::optional<ProToolsBounceFormat> forDelivery(const DeliverySpec& spec);
    // The master's own rate, and separate mono files when it splits channels.
    // None for CAF.
    static std::optional<ProToolsBounceFormat> forMaster(const MasterSpec& spec);
};

}  // namespace tavrel
