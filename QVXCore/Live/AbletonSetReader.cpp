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
// Handed to the parser in pieces: its length argument is an int.
constexpr std::size_t parseChunk = 16u << 20;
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

const char* attribute(const XML_Char** attributes, std::string_view name) {
    for (const XML_Char** a = attributes; a && *a; a += 2)
        if (name == a[0]) return a[1];
    return nullptr;
}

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
    bool below(std::size_t from, std::initializer_list<std::string_view> names) const;
    bool stackHolds(std::string_view name) const { return std::ranges::find(stack_, name) != stack_.end(); }

    XML_Parser parser_;
    std::vector<std::string> stack_;
    std::optional<AbletonTrack> track_;
    std::size_t trackDepth_ = 0;
    std::optional<AbletonSample> sample_;
    std::size_t sampleDepth_ = 0;
    std::optional<AbletonPlugin> plugin_;
    std::size_t pluginDepth_ = 0;
    std::unordered_set<AbletonSample> seenSamples_;
    std::unordered_set<std::string> seenPlugins_;
};

// Whether the stack from position `from` to its top is exactly `names`.
bool Delegate::below(std::size_t from, std::initializer_list<std::string_view> names) const {
    if (stack_.size() - from != names.size()) return false;
    return std::equal(names.begin(), names.end(), stack_.begin() + static_cast<std::ptrdiff_t>(from));
}

void Delegate::start(const XML_Char* rawName, const XML_Char** attributes) {
    stack_.emplace_back(rawName);
    const std::size_t d = stack_.size();
    if (d > maximumDepth) {
        tooDeep = true;
        stop();
        return;
    }
    const std::string& name = stack_.back();
    const char* valueText = attribute(attributes, "Value");
    const std::optional<std::string_view> value =
        valueText ? std::optional<std::string_view>(valueText) : std::nullopt;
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
        if (below(trackDepth_, {"Name", "EffectiveName"})) {
            track_->name = *value;
        } else if (below(trackDepth_, {"Name", "UserName"})) {
            track_->userName = *value;
        } else if (below(trackDepth_, {"Color"}) || below(trackDepth_, {"ColorIndex"})) {
            track_->colorIndex = integerValue(*value);
        } else if (below(trackDepth_, {"TrackGroupId"})) {
            const auto group = integerValue(*value);
            track_->groupId = group && *group >= 0 ? group : std::nullopt;
        } else if (below(trackDepth_, {"TrackUnfolded"})) {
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
            sample_->packName = value->empty() ? std::nullopt : std::optional<std::string>(*value);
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
    stack_.pop_back();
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

Result<AbletonSet> parse(std::string_view xml) {
    ParserOwner parser(XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    // Nothing outside the document is ever loaded: no parameter entities and
    // no handler for external entities.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(), maximumAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(), amplificationThreshold);

    Delegate delegate(parser.get());
    XML_SetUserData(parser.get(), &delegate);
    XML_SetElementHandler(parser.get(), onStart, onEnd);

    bool parsed = true;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(parseChunk, xml.size() - offset);
        const bool last = offset + length == xml.size();
        if (XML_Parse(parser.get(), xml.data() + offset, static_cast<int>(length), last) != XML_STATUS_OK) {
            parsed = false;
            break;
        }
        offset += length;
    } while (offset < xml.size());

    if (delegate.error) std::rethrow_exception(delegate.error);
    if (!delegate.sawRoot) return std::unexpected(Failure::notASet());
    if (delegate.tooDeep) return std::unexpected(Failure::badXML("elements nested too deeply"));
    if (!parsed) return std::unexpected(Failure::badXML(describe(parser.get())));
    return std::move(delegate.set);
}

Failure Failure::tooLarge(std::size_t limit) {
    constexpr std::size_t megabyte = 1u << 20;
    const std::string size =
        limit % megabyte == 0 ? fmt::format("{} MB", limit / megabyte) : fmt::format("{} bytes", limit);
    return {Case::unreadable, fmt::format("This set is too large to read: over {}.", size)};
}

Result<AbletonSet> readData(std::string_view bytes, std::size_t limit) {
    if (Gzip::hasMagic(bytes)) {
        auto inflated = Gzip::gunzip(bytes, limit);
        if (!inflated)
            return std::unexpected(inflated.error() == Gzip::Failure::tooLarge ? Failure::tooLarge(limit)
                                                                               : Failure::unreadable());
        return parse(*inflated);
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
