#include "Platform/Audio/AudioFormat.h"

#include "Platform/Audio/AudioBackends.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <system_error>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace tavrel::platform {

std::string_view fileTypeName(AudioFileType type) {
    switch (type) {
    case AudioFileType::wav: return "WAV";
    case AudioFileType::aiff: return "AIFF";
    case AudioFileType::caf: return "CAF";
    case AudioFileType::flac: return "FLAC";
    case AudioFileType::mp3: return "MP3";
    case AudioFileType::m4a: return "M4A";
    case AudioFileType::other: return "other";
    }
    return "other";
}

std::string_view fileTypeExtension(AudioFileType type) {
    switch (type) {
    case AudioFileType::wav: return "wav";
    case AudioFileType::aiff: return "aif";
    case AudioFileType::caf: return "caf";
    case AudioFileType::flac: return "flac";
    case AudioFileType::mp3: return "mp3";
    case AudioFileType::m4a: return "m4a";
    case AudioFileType::other: return "";
    }
    return "";
}

std::optional<AudioFileType> fileTypeForPath(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "wav" || ext == "wave") return AudioFileType::wav;
    if (ext == "aif" || ext == "aiff" || ext == "aifc") return AudioFileType::aiff;
    if (ext == "caf") return AudioFileType::caf;
    if (ext == "flac") return AudioFileType::flac;
    if (ext == "mp3") return AudioFileType::mp3;
    if (ext == "m4a" || ext == "mp4") return AudioFileType::m4a;
    return std::nullopt;
}

namespace detail {

namespace {

// "Format not recognised." → "format not recognised", so it reads inside a
// sentence.
std::string clause(std::string_view reason) {
    std::string text(reason);
    while (!text.empty() && (text.back() == '.' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

std::optional<AudioError> notRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return openError(path, std::generic_category().message(errno));
    if (S_ISDIR(status.st_mode)) return openError(path, "it is a folder");
    if (!S_ISREG(status.st_mode)) return openError(path, "it is not a regular file");
    return std::nullopt;
}

bool isMP4Name(const std::filesystem::path& path) { return fileTypeForPath(path) == AudioFileType::m4a; }

std::string quotedName(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.empty()) name = path.string();
    return "\u201c" + name + "\u201d";
}

AudioError openError(const std::filesystem::path& path, std::string_view reason) {
    return {AudioError::Kind::cannotOpen,
            fmt::format("Couldn\u2019t open {} as audio: {}.", quotedName(path), clause(reason))};
}

AudioError readError(const std::filesystem::path& path, std::string_view reason) {
    return {AudioError::Kind::readFailed, fmt::format("Couldn\u2019t read {}: {}.", quotedName(path), clause(reason))};
}

AudioError createError(const std::filesystem::path& path, std::string_view reason) {
    return {AudioError::Kind::cannotCreate,
            fmt::format("Couldn\u2019t create {}: {}.", quotedName(path), clause(reason))};
}

AudioError writeError(const std::filesystem::path& path, std::string_view reason) {
    return {AudioError::Kind::writeFailed, fmt::format("Couldn\u2019t write {}: {}.", quotedName(path), clause(reason))};
}

AudioResult<void> syncToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(writeError(path, std::generic_category().message(errno)));
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) return std::unexpected(writeError(path, std::generic_category().message(error)));
    return {};
}

AudioError unsupportedFormat(const std::filesystem::path& path, const AudioFormat& format) {
    std::string what;
    if (format.isLossy()) what = std::string(fileTypeName(format.fileType));
    else if (format.isFloat) what = fmt::format("{}-bit float {}", format.bitDepth, fileTypeName(format.fileType));
    else what = fmt::format("{}-bit {}", format.bitDepth, fileTypeName(format.fileType));
    return {AudioError::Kind::unsupported,
            fmt::format("{} can\u2019t be written as {} with {} channel{} at {} Hz.", quotedName(path), what,
                        format.channels, format.channels == 1 ? "" : "s", format.sampleRate)};
}

AudioError channelMismatch(const std::filesystem::path& path, int fileChannels, int bufferChannels) {
    return {AudioError::Kind::unsupported,
            fmt::format("{} has {} channel{}, the buffer {}.", quotedName(path), fileChannels,
                        fileChannels == 1 ? "" : "s", bufferChannels)};
}

float writable(float sample, bool clamp) {
    if (std::isnan(sample)) return 0.0f;
    // An infinite sample is full scale, also in float files.
    if (std::isinf(sample)) return sample > 0 ? 1.0f : -1.0f;
    return clamp ? std::clamp(sample, -1.0f, 1.0f) : sample;
}

}  // namespace detail
}  // namespace tavrel::platform
