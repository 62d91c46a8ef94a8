#include "QVXCore/Cloud/ArrangementPictureCache.h"

#include "QVXCore/Live/AbletonSetReader.h"
#include "QVXCore/Live/Gzip.h"
#include "QVXCore/Support/Files.h"

#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// After the standard headers: jpeglib.h needs size_t and FILE declared.
#include <jpeglib.h>

namespace tavrel::ArrangementPicture {

namespace fs = std::filesystem;

namespace {

std::mutex seamLock;
Renderer installedRenderer;
SessionReader installedReader;

Renderer currentRenderer() {
    std::lock_guard guard(seamLock);
    return installedRenderer;
}

SessionReader currentReader() {
    std::lock_guard guard(seamLock);
    return installedReader;
}

// The clips of each track, by the track's Id: arrangement clips only, those
// under a track's "ArrangerAutomation" (session clips live in clip slots).
class ClipCollector {
public:
    std::map<std::int64_t, std::vector<Clip>> clips;

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<ClipCollector*>(data)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<ClipCollector*>(data)->end(name); }

private:
    std::size_t depth_ = 0;
    std::optional<std::int64_t> track_;
    std::size_t trackDepth_ = 0;
    std::size_t arrangerDepth_ = 0;  // 0: not inside one
    std::size_t clipDepth_ = 0;      // 0: not inside a clip

    static const char* attribute(const XML_Char** attributes, const char* name) {
        for (const XML_Char** a = attributes; a && *a; a += 2)
            if (std::strcmp(a[0], name) == 0) return a[1];
        return nullptr;
    }
    static bool isTrack(const char* name) {
        return !std::strcmp(name, "MidiTrack") || !std::strcmp(name, "AudioTrack") || !std::strcmp(name, "GroupTrack") ||
               !std::strcmp(name, "ReturnTrack");
    }

    void start(const char* name, const XML_Char** attributes) {
        ++depth_;
        if (!track_ && isTrack(name)) {
            const char* id = attribute(attributes, "Id");
            if (auto value = id ? AbletonSetReader::integerValue(id) : std::nullopt) {
                track_ = *value;
                trackDepth_ = depth_;
            }
            return;
        }
        if (!track_) return;
        if (!arrangerDepth_ && !std::strcmp(name, "ArrangerAutomation")) {
            arrangerDepth_ = depth_;
        } else if (arrangerDepth_ && !clipDepth_ && (!std::strcmp(name, "MidiClip") || !std::strcmp(name, "AudioClip"))) {
            clipDepth_ = depth_;
            const char* time = attribute(attributes, "Time");
            const double start = time ? AbletonSetReader::decimalValue(time).value_or(0) : 0;
            clips[*track_].push_back({start, 0});
        } else if (clipDepth_ && depth_ == clipDepth_ + 1 && !std::strcmp(name, "CurrentEnd")) {
            const char* value = attribute(attributes, "Value");
            if (auto end = value ? AbletonSetReader::decimalValue(value) : std::nullopt) {
                Clip& clip = clips[*track_].back();
                clip.length = std::max(0.0, *end - clip.start);
            }
        }
    }

    void end(const char*) {
        if (clipDepth_ == depth_) clipDepth_ = 0;
        if (arrangerDepth_ == depth_) arrangerDepth_ = 0;
        if (track_ && trackDepth_ == depth_) track_.reset();
        --depth_;
    }
};

struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    // libjpeg's own handler would end the process.
    std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1);
}

// Nothing with a destructor lives in this frame: it may be left by longjmp.
bool compress(const Picture& picture, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info;
    JPEGFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegErrorExit;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, jpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto stride = static_cast<std::size_t>(picture.width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.rgb.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::string standardised(const fs::path& project) {
    std::error_code ec;
    fs::path absolute = fs::absolute(project, ec);
    if (ec) absolute = project;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

void setRenderer(Renderer renderer) {
    std::lock_guard guard(seamLock);
    installedRenderer = std::move(renderer);
}

void setProToolsReader(SessionReader reader) {
    std::lock_guard guard(seamLock);
    installedReader = std::move(reader);
}

void resetForTests() {
    std::lock_guard guard(seamLock);
    installedRenderer = nullptr;
    installedReader = nullptr;
}

std::expected<Arrangement, std::string> readLiveSet(std::string_view data, std::size_t limit) {
    auto set = AbletonSetReader::readData(data, limit);
    if (!set) return std::unexpected(std::string("The set could not be read."));
    std::string inflated;
    std::string_view xml = data;
    if (Gzip::hasMagic(data)) {
        auto plain = Gzip::gunzip(data, limit);
        if (!plain) return std::unexpected(std::string("The set could not be read."));
        inflated = std::move(*plain);
        xml = inflated;
    }
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) return std::unexpected(std::string("out of memory"));
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), 10.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(), 1u << 20);
    ClipCollector collector;
    XML_SetUserData(parser.get(), &collector);
    XML_SetElementHandler(parser.get(), ClipCollector::onStart, ClipCollector::onEnd);
    constexpr std::size_t piece = 1u << 30;
    for (std::size_t at = 0;; at += piece) {
        const std::string_view part = xml.substr(std::min(at, xml.size()), piece);
        const bool last = at + piece >= xml.size();
        if (XML_Parse(parser.get(), part.data(), static_cast<int>(part.size()), last) != XML_STATUS_OK)
            return std::unexpected(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))));
        if (last) break;
    }
    Arrangement arrangement;
    arrangement.daw = DAWKind::ableton;
    for (const auto& track : set->tracksWithoutReturns()) {
        Lane lane;
        lane.name = track.name;
        if (auto found = collector.clips.find(track.id); found != collector.clips.end()) lane.clips = found->second;
        arrangement.lanes.push_back(std::move(lane));
    }
    return arrangement;
}

std::expected<Arrangement, std::string> readProToolsSession(std::string_view data) {
    auto reader = currentReader();
    if (!reader) return std::unexpected(std::string("Pro Tools sessions cannot be read yet."));
    return reader(data);
}

std::optional<Picture> render(DAWKind daw, const std::vector<Lane>& lanes, int width, int height, double barLength) {
    auto renderer = currentRenderer();
    if (!renderer) return std::nullopt;
    return renderer(daw, lanes, width, height, barLength);
}

bool writeJPEG(const Picture& picture, const fs::path& file) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3)
        return false;
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const bool made = compress(picture, &bytes, &size);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(bytes, &std::free);
    if (!made) return false;
    fs::path temporary = file;
    temporary += ".tmp";
    if (!Files::writeAtomically(temporary, std::string_view(reinterpret_cast<const char*>(bytes), size))) return false;
    if (!Files::moveNoReplace(temporary, file)) {
        std::error_code ec;
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string baseName(const fs::path& project, std::int64_t modifiedSeconds) {
    return fmt::format("{:016x}-{}-v1", pathHash(standardised(project)), modifiedSeconds);
}

std::optional<fs::path> cacheFile(const fs::path& project) {
    try {
        const auto daw = dawKindFromFile(project);
        if (!daw || *daw == DAWKind::logic) return std::nullopt;
        struct stat info {};
        if (::stat(project.c_str(), &info) != 0) return std::nullopt;
        // Whole seconds, the fraction dropped toward zero.
        std::int64_t seconds = info.st_mtim.tv_sec;
        if (seconds < 0 && info.st_mtim.tv_nsec > 0) seconds += 1;

        const fs::path folder = cacheFolder();
        const std::string base = baseName(project, seconds);
        const fs::path picture = folder / (base + ".jpg");
        const fs::path marker = folder / (base + ".none");
        std::error_code ec;
        if (fs::exists(picture, ec)) return picture;
        if (fs::exists(marker, ec)) return std::nullopt;
        // Until the drawing (and, for Pro Tools, the reader) is installed,
        // nothing is decided for this version.
        if (!currentRenderer() || (*daw == DAWKind::proTools && !currentReader())) return std::nullopt;
        fs::create_directories(folder, ec);

        if (auto data = Files::read(project, Gzip::setSizeLimit)) {
            auto arrangement = *daw == DAWKind::ableton ? readLiveSet(*data) : readProToolsSession(*data);
            if (arrangement) {
                std::size_t clips = 0;
                for (const auto& lane : arrangement->lanes) clips += lane.clips.size();
                if (clips > 0)
                    if (auto drawn = render(*daw, arrangement->lanes, pictureWidth, pictureHeight, arrangement->barLength))
                        if (writeJPEG(*drawn, picture)) return picture;
            }
        }
        (void)Files::writeAtomically(marker, "");
    } catch (const std::exception&) {
        // No error reaches the caller.
    }
    return std::nullopt;
}

}  // namespace tavrel::ArrangementPicture
