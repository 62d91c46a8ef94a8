// Reading a Live set against the floor under it: inflating the same bytes
// with zlib and running expat over the XML with handlers that do nothing.
// Uses the largest set of the shared corpus ($TAVREL_CORPUS, else
// /work/shared/corpus); without one it says so and stops.

#include "BenchTiming.h"

#include "QVXCore/Live/AbletonSetReader.h"

#include <expat.h>
#include <fmt/format.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

std::optional<fs::path> largestSet(const fs::path& corpus) {
    std::optional<fs::path> largest;
    std::uintmax_t largestSize = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(corpus, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".als") continue;
        const auto size = it->file_size(error);
        if (!error && size > largestSize) {
            largestSize = size;
            largest = it->path();
        }
    }
    return largest;
}

std::string inflateAll(const std::string& bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, 47) != Z_OK) std::abort();
    std::string out(bytes.size() * 4, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::size_t produced = 0;
    for (;;) {
        if (produced == out.size()) out.resize(out.size() * 2);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) std::abort();
    }
    inflateEnd(&stream);
    out.resize(produced);
    return out;
}

void XMLCALL noStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL noEnd(void*, const XML_Char*) {}

void parseEmpty(const std::string& xml) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, noStart, noEnd);
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) std::abort();
    XML_ParserFree(parser);
}

}  // namespace

int main() {
    const char* variable = std::getenv("TAVREL_CORPUS");
    const fs::path corpus = variable && *variable ? fs::path(variable) : fs::path("/work/shared/corpus");
    const auto set = fs::is_directory(corpus) ? largestSet(corpus) : std::nullopt;
    if (!set) {
        fmt::print("No Live set in {}: nothing to measure.\n", corpus.string());
        return 0;
    }
    std::ifstream in(*set, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool compressed = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
                            static_cast<unsigned char>(bytes[1]) == 0x8B;

    const auto first = AbletonSetReader::readData(bytes);
    if (!first) {
        fmt::print("{} does not read: {}\n", set->string(), first.error().message);
        return 1;
    }
    fmt::print("{}: {} bytes{}, {} tracks, {} samples, {} plug-ins\n", set->filename().string(), bytes.size(),
               compressed ? fmt::format(" ({} inflated)", inflateAll(bytes).size()) : std::string(),
               first->tracks.size(), first->samples.size(), first->plugins.size());

    std::size_t sink = 0;
    const auto result = bench::compare(
        9,
        [&] {
            const std::string xml = compressed ? inflateAll(bytes) : bytes;
            parseEmpty(xml);
            sink += xml.size();
        },
        [&] {
            const auto read = AbletonSetReader::readData(bytes);
            if (!read) std::abort();
            sink += read->tracks.size();
        });
    bench::report(result, "zlib inflate + expat, empty handlers", "AbletonSetReader::readData");
    return sink == 0;
}
