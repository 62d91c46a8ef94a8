// What the clean-up reads from outside. The first byte picks the reader:
//   o  stored clean-up options     l  a list of kept originals
// any other byte: the rest is an audio container whose data is located.
// Reading gives a value or none, never a crash; options that read write
// back as text that reads the same; a located data range lies in the file.

#include "FuzzCheck.h"
#include "QVXCore/Cleanup/AudioLayout.h"
#include "QVXCore/Cleanup/AudioReplacement.h"
#include "QVXCore/Cleanup/CleanupOptions.h"

#include <algorithm>
#include <cstring>

namespace {

using tavrel::fuzz::check;

void options(std::string_view text) {
    namespace Cleanup = tavrel::Cleanup;
    const auto read = Cleanup::decodeOptions(text);
    if (!read) return;
    std::string written;
    try {
        written = Cleanup::encodeOptions(*read);
    } catch (const Cleanup::DecodeFailure&) {
        return;  // a number JSON cannot hold
    }
    check(Cleanup::decodeOptions(written) == read);
}

void originalsList(std::string_view text) {
    namespace Replacement = tavrel::AudioReplacement;
    try {
        const auto entries = Replacement::decodeList(text);
        check(Replacement::decodeList(Replacement::encodeList(entries)) == entries);
    } catch (const nlohmann::json::exception&) {
    }
}

void container(const std::uint8_t* data, std::size_t size) {
    const auto layout = tavrel::AudioLayout::parse(
        [&](std::uint64_t offset, void* into, std::size_t count) -> std::size_t {
            if (offset >= size) return 0;
            const std::size_t n = std::min<std::uint64_t>(count, size - offset);
            std::memcpy(into, data + offset, n);
            return n;
        },
        size);
    if (!layout) return;
    check(layout->offset >= 0 && layout->byteCount >= 0);
    check(static_cast<std::uint64_t>(layout->offset) + static_cast<std::uint64_t>(layout->byteCount) <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
    case 'o': options(rest); break;
    case 'l': originalsList(rest); break;
    default: container(data + 1, size - 1); break;
    }
    return 0;
}
