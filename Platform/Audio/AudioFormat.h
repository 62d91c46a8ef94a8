#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The containers the audio layer reads and writes. `other` is a file that
// can be read (Ogg, AU, W64 and the like) but not written.
enum class AudioFileType { wav, aiff, caf, flac, mp3, m4a, other };

// How a file stores its audio on disk. In memory audio is always the
// processing format: 32-bit float, one array per channel.
struct AudioFormat {
    AudioFileType fileType = AudioFileType::wav;
    double sampleRate = 48000;
    int channels = 2;
    // Bits per stored sample; 0 for lossy and companded data. An M4A file
    // with a depth holds Apple Lossless, one without holds AAC.
    int bitDepth = 24;
    bool isFloat = false;  // stored as floating point (32 or 64 bits)
    // Bits per second of compressed files (FLAC, MP3, M4A) when known; for
    // writing MP3 and AAC, the wanted rate (256 kbit/s when absent).
    std::optional<int> bitRate;

    bool isLossy() const {
        return fileType == AudioFileType::mp3 || (fileType == AudioFileType::m4a && bitDepth == 0);
    }
    bool operator==(const AudioFormat&) const = default;
};

// "wav", "aiff", ...
std::string_view fileTypeName(AudioFileType type);
// The usual extension without the dot ("wav", "aif", "caf", "flac", "mp3", "m4a").
std::string_view fileTypeExtension(AudioFileType type);
// From a file's extension, caseless ("aif" and "aiff", "m4a" and "mp4");
// none for other extensions.
std::optional<AudioFileType> fileTypeForPath(const std::filesystem::path& path);

// A failed audio-file operation, with a sentence for the user.
struct AudioError {
    enum class Kind {
        cannotOpen,    // missing, unreadable or not audio
        unsupported,   // a format that cannot be written, or a buffer that does not fit the file
        noBuffer,      // no memory for a buffer
        readFailed,
        cannotCreate,
        writeFailed,
    };
    Kind kind = Kind::cannotOpen;
    std::string message;

    bool operator==(const AudioError&) const = default;
};

template <class T>
using AudioResult = std::expected<T, AudioError>;

}  // namespace tavrel::platform
