#include "QVXCore/Delivery/AudioPadding.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace tavrel::AudioPadding {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioFileWriter;

namespace {

constexpr int64_t kBlock = 32768;

// A version-4 identifier in its canonical text form.
std::string randomIdentifier() {
    std::random_device device;
    unsigned char bytes[16];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

// Removes the temporary file unless it was handed over.
struct Temporary {
    fs::path path;
    bool placed = false;
    ~Temporary() {
        if (!placed && !path.empty()) (void)::unlink(path.c_str());
    }
};

[[noreturn]] void fail(const std::string& phrase) { throw Failure(phrase); }

// Padding through a link pads what it points at and keeps the link.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path target = fs::canonical(path, ec);
        if (!ec) return target;
    }
    return path;
}

}  // namespace

bool pad(const fs::path& requested, int64_t frames) {
    const fs::path path = resolved(requested);
    const std::string name = path.filename().string();
    auto file = AudioFile::open(path);
    if (!file) fail(file.error().message);
    if (file->length() >= frames) return false;

    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    Temporary temporary;
    temporary.path = path.parent_path() / (".padding-" + randomIdentifier() + "." + extension);
    auto writer = AudioFileWriter::create(temporary.path, file->format());
    if (!writer) fail(writer.error().message);

    auto buffer = file->makeBuffer(kBlock);
    if (!buffer) fail(fmt::format("{} could not be padded: no memory for the audio", name));

    while (file->position() < file->length()) {
        const int64_t want = std::min(kBlock, file->length() - file->position());
        auto got = file->read(*buffer, want);
        if (!got) fail(got.error().message);
        // A file that ends before its stated length would otherwise keep
        // this loop going for ever.
        if (*got == 0) fail(fmt::format("{} could not be read to its end", name));
        if (auto written = writer->write(*buffer); !written) fail(written.error().message);
    }
    for (int64_t missing = frames - writer->length(); missing > 0;) {
        const int64_t n = std::min(kBlock, missing);
        buffer->silence(n);
        if (auto written = writer->write(*buffer); !written) fail(written.error().message);
        missing -= n;
    }
    if (auto closed = writer->close(); !closed) fail(closed.error().message);

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) (void)::chmod(temporary.path.c_str(), old.st_mode & 07777);
    if (std::rename(temporary.path.c_str(), path.c_str()) != 0)
        fail(fmt::format("{} could not be replaced: {}", name, std::strerror(errno)));
    temporary.placed = true;
    Files::syncFolder(path.parent_path());
    return true;
}

}  // namespace tavrel::AudioPadding
