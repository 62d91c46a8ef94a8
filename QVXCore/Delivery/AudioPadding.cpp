#include "QVXCore/Delivery/AudioPadding.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Delivery/AudioRewrite.h"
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

[[noreturn]] void fail(const std::string& phrase) { throw Failure(phrase); }


}  // namespace

bool pad(const fs::path& requested, int64_t frames) {
    // Through a link, the file it points at is rewritten and the link kept.
    const fs::path path = AudioRewrite::resolved(requested);
    const std::string name = path.filename().string();
    auto file = AudioFile::open(path);
    if (!file) fail(file.error().message);
    if (file->length() >= frames) return false;

    AudioRewrite::Temporary temporary(path, ".padding-");
    auto writer = AudioFileWriter::create(temporary.path(), file->format());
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

    if (auto failed = temporary.replace(path)) fail(*failed);
    return true;
}

}  // namespace tavrel::AudioPadding
