#include "QVXCore/Live/AbletonSetReader.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

// The system's expat is built with DTD support; its header declares the
// entity-expansion guard only when told so.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <type_traits>
#include <locale.h>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrel::AbletonSetReader {

namespace {

// Real sets nest a few dozen elements deep; a document nested far deeper only
// costs memory in the parser and here.
constexpr std::size_t maximumDepth = 1000;
// Handed to the parser in pieces: its length argument is an int. Every
// piece but the last costs a pass counting lines, so they are large.
constexpr std::size_t parseChunk = 1u << 30;
// No set declares entities; these stop a small document expanding into a huge one.
constexpr float maximumAmplification = 10.0f;
constexpr unsigned long long amplificationThreshold = 1u << 20;

const std::unordered_map<std::string_view, AbletonTrack::Kind>& trackElements() {
    static const std::unordered_map<std::string_view, AbletonTrack::Kind> table{
        {"MidiTrack", AbletonTrack::Kind::midi},
        {"AudioTrack", AbletonTrack::Kind::audio},
        {"GroupTrack", AbletonTrack::Kind::group},
        {"ReturnTrack", AbletonTrack::Kind::returnTrack},
    };
    return table;
}

// Compared without measuring `text` first: most names differ at once.
bool sameName(const char* text, std::string_view name) {
    for (const char c : name)
        if (*text++ != c) return false;
    return *text == '\0';
}

const char* attribute(const XML_Char** attributes, std::string_view name) {
    for (const XML_Char** a = attributes; a && *a; a += 2)
        if (sameName(a[0], name)) return a[1];
    return nullptr;
}

// An attribute value measured only when it is used: most elements that
// carry one are of no interest.
class LazyValue {
public:
    explicit LazyValue(const char* text) : text_(text) {}
    explicit operator bool() const { return text_ != nullptr; }
    std::string_view operator*() const { return text_; }

private:
    const char* text_;
};

// The names of the open elements. Strings of popped levels are kept and
// reused, so a deep document does not allocate for every element.
class NameStack {
public:
    void push(const char* name) {
        if (size_ < names_.size()) names_[size_].assign(name);
        else names_.emplace_back(name);
        ++size_;
    }
    void pop() { --size_; }
    std::size_t size() const { return size_; }
    const std::string& operator[](std::size_t index) const { return names_[index]; }
    const std::string& back() const { return names_[size_ - 1]; }
    auto begin() const { return names_.begin(); }
    auto end() const { return names_.begin() + static_cast<std::ptrdiff_t>(size_); }

private:
    std::vector<std::string> names_;
    std::size_t size_ = 0;
};

// The reader state of one parse, fed by the parser's element events.
class Delegate {
public:
    explicit Delegate(XML_Parser parser) : parser_(parser) {}

    AbletonSet set;
    bool sawRoot = false;
    bool tooDeep = false;
    std::exception_ptr error;

    void start(const XML_Char* name, const XML_Char** attributes);
    void end();
    void stop() { XML_StopParser(parser_, XML_FALSE); }

private:
    bool stackHolds(std::string_view name) const { return std::ranges::find(stack_, name) != stack_.end(); }

    XML_Parser parser_;
    NameStack stack_;
    std::optional<AbletonTrack> track_;
    std::size_t trackDepth_ = 0;
    std::optional<AbletonSample> sample_;
    std::size_t sampleDepth_ = 0;
    std::optional<AbletonPlugin> plugin_;
    std::size_t pluginDepth_ = 0;
    std::unordered_set<AbletonSample> seenSamples_;
    std::unordered_set<std::string> seenPlugins_;
};

void Delegate::start(const XML_Char* rawName, const XML_Char** attributes) {
    stack_.push(rawName);
    const std::size_t d = stack_.size();
    if (d > maximumDepth) {
        tooDeep = true;
        stop();
        return;
    }
    const std::string& name = stack_.back();
    const LazyValue value(attribute(attributes, "Value"));
    const std::string_view parent = d >= 2 ? std::string_view(stack_[d - 2]) : std::string_view();

    if (d == 1) {
        if (name != "Ableton") {
            stop();
            return;
        }
        sawRoot = true;
        const char* creator = attribute(attributes, "Creator");
        const char* minorVersion = attribute(attributes, "MinorVersion");
        set.creator = creator ? creator : "";
        set.minorVersion = minorVersion ? minorVersion : "";
        return;
    }

    if (d == 4 && stack_[1] == "LiveSet" && stack_[2] == "Tracks") {
        const auto& table = trackElements();
        if (const auto kind = table.find(name); kind != table.end()) {
            const char* id = attribute(attributes, "Id");
            track_ = AbletonTrack((id ? integerValue(id) : std::nullopt).value_or(-1), kind->second);
            trackDepth_ = 4;
            return;
        }
    }

    if (track_ && value) {
        // Exactly these paths below the track element count.
        const bool child = d == trackDepth_ + 1;
        const bool underName = d == trackDepth_ + 2 && parent == "Name";
        if (underName && name == "EffectiveName") {
            track_->name = *value;
        } else if (underName && name == "UserName") {
            track_->userName = *value;
        } else if (child && (name == "Color" || name == "ColorIndex")) {
            track_->colorIndex = integerValue(*value);
        } else if (child && name == "TrackGroupId") {
            const auto group = integerValue(*value);
            track_->groupId = group && *group >= 0 ? group : std::nullopt;
        } else if (child && name == "TrackUnfolded") {
            track_->unfolded = *value == "true";
        }
    }

    if (name == "FileRef" && parent == "SampleRef") {
        sample_ = AbletonSample();
        sampleDepth_ = d;
        return;
    }

    if (sample_ && d == sampleDepth_ + 1 && value) {
        if (name == "Path") {
            sample_->path = *value;
        } else if (name == "RelativePath") {
            sample_->relativePath = *value;
        } else if (name == "RelativePathType") {
            sample_->relativePathType = integerValue(*value);
        } else if (name == "OriginalFileSize") {
            sample_->fileSize = integerValue(*value);
        } else if (name == "OriginalCrc") {
            sample_->crc = integerValue(*value);
        } else if (name == "LivePackName") {
            sample_->packName = (*value).empty() ? std::nullopt : std::optional<std::string>(*value);
        }
    }

    constexpr std::string_view infoEnding = "PluginInfo";
    if (parent == "PluginDesc" && name.ends_with(infoEnding)) {
        plugin_ = AbletonPlugin("", false, Text::uppercased(std::string_view(name).substr(0, name.size() - infoEnding.size())));
        pluginDepth_ = d;
        return;
    }

    if (plugin_ && d == pluginDepth_ + 1 && value) {
        if (name == "Name" || name == "PlugName") {
            if (plugin_->name.empty()) plugin_->name = *value;
        } else if (name == "IsPlaceholderDevice") {
            plugin_->missing = *value == "true";
        }
    }

    if (name == "Manual" && parent == "Tempo" && value && (stackHolds("MainTrack") || stackHolds("MasterTrack")))
        set.tempo = decimalValue(*value);

    if (d == 4 && stack_[1] == "LiveSet" && stack_[2] == "ScaleInformation" && value) {
        if (name == "Root" || name == "RootNote") {
            set.scaleRoot = integerValue(*value);
        } else if (name == "Name") {
            if (const auto index = integerValue(*value))
                set.scaleIndex = index;
            else
                set.scaleName = std::string(*value);
        }
    }
}

void Delegate::end() {
    const std::size_t d = stack_.size();
    if (sample_ && d == sampleDepth_) {
        if (seenSamples_.insert(*sample_).second) set.samples.push_back(*sample_);
        if (track_) track_->samples.push_back(std::move(*sample_));
        sample_.reset();
    }
    if (plugin_ && d == pluginDepth_) {
        if (!plugin_->name.empty()) {
            if (seenPlugins_.insert(plugin_->name).second) set.plugins.push_back(*plugin_);
            if (track_) track_->plugins.push_back(std::move(*plugin_));
        }
        plugin_.reset();
    }
    if (track_ && d == trackDepth_) {
        set.tracks.push_back(std::move(*track_));
        track_.reset();
    }
    stack_.pop();
}

// C callbacks: no exception may cross the parser, so a throw stops it and is
// raised again once the parser has returned.
void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
    auto* delegate = static_cast<Delegate*>(userData);
    try {
        delegate->start(name, attributes);
    } catch (...) {
        delegate->error = std::current_exception();
        delegate->stop();
    }
}

void XMLCALL onEnd(void* userData, const XML_Char*) {
    auto* delegate = static_cast<Delegate*>(userData);
    try {
        delegate->end();
    } catch (...) {
        delegate->error = std::current_exception();
        delegate->stop();
    }
}

using ParserOwner = std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)>;

std::string describe(XML_Parser parser) {
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser));
    if (!text || !*text) return "unknown";
    return fmt::format("{} (line {}, column {})", text, XML_GetCurrentLineNumber(parser),
                       XML_GetCurrentColumnNumber(parser));
}

locale_t posixLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::optional<std::int64_t> integerValue(std::string_view text) {
    // from_chars takes a minus sign but no plus; "+-1" must stay no number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> decimalValue(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string terminated(text);
    if (std::isspace(static_cast<unsigned char>(terminated.front()))) return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, posixLocale());
    if (end != terminated.c_str() + terminated.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

// One parse of a document fed to expat in pieces.
class SetParser {
public:
    SetParser() : parser_(XML_ParserCreate(nullptr), &XML_ParserFree) {
        if (!parser_) throw std::bad_alloc();
        // Nothing outside the document is ever loaded: no parameter entities
        // and no handler for external entities.
        XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_.get(), maximumAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_.get(), amplificationThreshold);
        delegate_ = std::make_unique<Delegate>(parser_.get());
        XML_SetUserData(parser_.get(), delegate_.get());
        XML_SetElementHandler(parser_.get(), onStart, onEnd);
    }

    // Whether the parser still takes text: false once it failed or stopped.
    bool taking() const { return taking_; }

    // Parses text of the caller's.
    void feed(std::string_view text, bool last) {
        if (taking_ && XML_Parse(parser_.get(), text.data(), static_cast<int>(text.size()), last) != XML_STATUS_OK)
            taking_ = false;
    }

    // Room for `size` bytes inside the parser, to be handed back to
    // parseBuffer once written, which saves a copy; none once it has stopped
    // taking text or has no memory.
    char* buffer(std::size_t size) {
        if (!taking_) return nullptr;
        auto* room = static_cast<char*>(XML_GetBuffer(parser_.get(), static_cast<int>(size)));
        if (!room) taking_ = false;
        return room;
    }
    void parseBuffer(std::size_t size, bool last) {
        if (taking_ && XML_ParseBuffer(parser_.get(), static_cast<int>(size), last) != XML_STATUS_OK)
            taking_ = false;
    }

    Result<AbletonSet> finish() {
        if (delegate_->error) std::rethrow_exception(delegate_->error);
        if (!delegate_->sawRoot) return std::unexpected(Failure::notASet());
        if (delegate_->tooDeep) return std::unexpected(Failure::badXML("elements nested too deeply"));
        if (!taking_) return std::unexpected(Failure::badXML(describe(parser_.get())));
        return std::move(delegate_->set);
    }

private:
    ParserOwner parser_;
    std::unique_ptr<Delegate> delegate_;
    bool taking_ = true;
};

// Inflated text goes to the parser a piece at a time.
constexpr std::size_t inflatePiece = 128u << 10;

}  // namespace

Result<AbletonSet> parse(std::string_view xml) {
    SetParser parser;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(parseChunk, xml.size() - offset);
        parser.feed(xml.substr(offset, length), offset + length == xml.size());
        offset += length;
    } while (parser.taking() && offset < xml.size());
    return parser.finish();
}

Failure Failure::tooLarge(std::size_t limit) {
    constexpr std::size_t megabyte = 1u << 20;
    const std::string size =
        limit % megabyte == 0 ? fmt::format("{} MB", limit / megabyte) : fmt::format("{} bytes", limit);
    return {Case::unreadable, fmt::format("This set is too large to read: over {}.", size)};
}

Result<AbletonSet> readData(std::string_view bytes, std::size_t limit) {
    if (Gzip::hasMagic(bytes)) {
        // The text is parsed as it inflates, straight from the parser's own
        // buffer. A stream that does not inflate whole is unreadable whatever
        // the parser made of its start, so inflating goes on to the end.
        // The parser counts lines through every piece but the last, so the
        // whole text goes in one piece when the trailer's size holds (one
        // byte more lets the end of the stream be seen in it).
        Gzip::Inflater inflater(bytes, limit);
        SetParser parser;
        std::string spare;
        std::size_t size = std::min({Gzip::statedSize(bytes), limit, parseChunk - 1}) + 1;
        for (bool last = false; !last; size = inflatePiece) {
            char* room = parser.buffer(size);
            if (!room) {
                spare.resize(size);
                room = spare.data();
            }
            const auto piece = inflater.next(room, size);
            if (!piece)
                return std::unexpected(piece.error() == Gzip::Failure::tooLarge ? Failure::tooLarge(limit)
                                                                                : Failure::unreadable());
            last = piece->last;
            if (room != spare.data()) parser.parseBuffer(piece->size, last);
        }
        return parser.finish();
    }
    if (bytes.size() > limit) return std::unexpected(Failure::tooLarge(limit));
    return parse(bytes);
}

Result<AbletonSet> read(const std::filesystem::path& file, std::size_t limit) {
    // Only a regular file: a pipe named like a set would hold the caller.
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::unexpected(Failure::unreadable());
    // A compressed set is no larger than its XML, so one cap serves both forms.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > limit) return std::unexpected(Failure::tooLarge(limit));
    const auto bytes = Files::read(file, limit);
    if (!bytes) return std::unexpected(Failure::unreadable());
    return readData(*bytes, limit);
}

}  // namespace tavrel::AbletonSetReader
