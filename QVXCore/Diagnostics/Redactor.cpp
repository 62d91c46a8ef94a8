#include "QVXCore/Diagnostics/Redactor.h"

#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace tavrel {

namespace {

std::string hex(const unsigned char* bytes, std::size_t count) {
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) out += fmt::format("{:02x}", bytes[i]);
    return out;
}

// Spaces and tabs, not line breaks.
bool isBlank(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool containsBlank(std::string_view text) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && isBlank(c)) return true;
    }
    return false;
}

std::string_view trimBlanks(std::string_view text) {
    // Walk forward to the first non-blank, and remember the end of the last.
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    int32_t first = -1, end = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0 || !isBlank(c)) {
            if (first < 0) first = start;
            end = i;
        }
    }
    if (first < 0) return {};
    return text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

// Byte offsets of the grapheme cluster boundaries of a UTF-8 text, 0 and the
// end included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> bounds;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && it) {
        it->setText(ut, status);
        if (U_SUCCESS(status)) {
            for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
                bounds.push_back(static_cast<std::size_t>(b));
            }
        }
    }
    utext_close(ut);
    if (bounds.empty()) {
        bounds.push_back(0);
        if (!text.empty()) bounds.push_back(text.size());
    }
    return bounds;
}

std::string_view stripTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string_view lastPathComponent(std::string_view path) {
    path = stripTrailingSlashes(path);
    if (path == "/") return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The part after the last "." of the last component; none for a leading dot.
std::string_view pathExtension(std::string_view path) {
    const auto last = lastPathComponent(path);
    const auto dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

const std::unordered_set<std::string>& lowercasedInterfaceLabels() {
    static const std::unordered_set<std::string> labels = [] {
        std::unordered_set<std::string> out;
        for (const auto& label : Redactor::interfaceLabels()) out.insert(Text::lowercased(label));
        return out;
    }();
    return labels;
}

bool isInterfaceLabel(std::string_view text) { return lowercasedInterfaceLabels().contains(Text::lowercased(text)); }

}  // namespace

std::string Redactor::newSalt() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // A zero salt would make every report's tokens guessable; take the
        // kernel's source directly instead.
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    }
    return hex(bytes.data(), bytes.size());
}

std::string Redactor::token(std::string_view text) const {
    std::string input;
    input.reserve(salt_.size() + 1 + text.size());
    input += salt_;
    input += '\0';
    input += text;
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int mdLength = 0;
    EVP_Digest(input.data(), input.size(), md.data(), &mdLength, EVP_sha256(), nullptr);
    return hex(md.data(), 4);
}

std::optional<std::string> Redactor::redactName(const std::optional<std::string>& name) const {
    if (!name || name->empty()) return name;
    return fmt::format("<NAME:{}:{}:{}>", Text::characterCount(*name), token(*name), charClasses(*name));
}

std::optional<std::string> Redactor::redactLabel(const std::optional<std::string>& label) const {
    if (!label || label->empty()) return label;
    const std::string& text = *label;
    if (isInterfaceLabel(text)) return text;

    if (const auto colon = text.find(':'); colon != std::string::npos) {
        const std::string_view head(text.data(), colon);
        if (isInterfaceLabel(head)) {
            const auto rest = trimBlanks(std::string_view(text).substr(colon + 1));
            // A short value after a known label (a level, an on/off state) is
            // not personal and keeps the report readable.
            if (rest.empty() || (Text::characterCount(rest) <= 12 && !containsBlank(rest))) return text;
            return std::string(head) + ": " + *redactName(std::string(rest));
        }
    }

    if (const auto range = quotedNameRange(text)) {
        const auto [begin, end] = *range;
        return text.substr(0, begin) + *redactName(text.substr(begin, end - begin)) + text.substr(end);
    }
    return redactName(text);
}

std::optional<std::string> Redactor::redactProject(const std::optional<std::string>& name) const {
    if (!name || name->empty()) return name;
    return "<PROJECT:" + token(*name) + ">";
}

std::string Redactor::redactPath(std::string_view path) const {
    if (path.empty()) return {};
    const auto ext = pathExtension(path);
    if (ext.empty()) return "<PATH:" + token(path) + ">";
    return fmt::format("<PATH:{}.{}>", token(path), ext);
}

std::string Redactor::redactFileName(std::string_view nameOrPath) const {
    if (keepAudioFileNames_) return std::string(nameOrPath);
    const auto ext = pathExtension(nameOrPath);
    const auto h = token(lastPathComponent(nameOrPath));
    if (ext.empty()) return "<FILE:" + h + ">";
    return fmt::format("<FILE:{}.{}>", h, ext);
}

std::string Redactor::charClasses(std::string_view text) {
    if (text.empty()) return "-";
    bool upper = false, lower = false, digit = false, blank = false, ideograph = false, other = false;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) {
            other = true;
            continue;
        }
        const auto type = u_charType(c);
        if (type == U_UPPERCASE_LETTER || type == U_TITLECASE_LETTER) upper = true;
        else if (type == U_LOWERCASE_LETTER) lower = true;
        else if (type == U_DECIMAL_DIGIT_NUMBER) digit = true;
        else if (isBlank(c)) blank = true;
        else if (c >= 0x4E00 && c <= 0x9FFF) ideograph = true;
        else other = true;
    }
    std::string out;
    if (upper) out += "A";
    if (lower) out += "a";
    if (digit) out += "0";
    if (blank) out += "_";
    if (ideograph) out += "\u4E2D";
    if (other) out += "#";
    return out;
}

const std::unordered_set<std::string>& Redactor::interfaceLabels() {
    static const std::unordered_set<std::string> labels{
        "Tracks header", "Tracks contents", "Track Headers", "Tracks", "Mixer", "Arrange", "Inspector",
        "Toolbar", "Transport", "Library", "Browser", "Editor", "Control Bar", "Smart Controls", "Mute",
        "Solo", "Record Enable", "Record", "Input Monitoring", "Freeze", "Protect", "Has Focus", "On/Off",
        "Track On/Off", "volume fader", "pan", "EQ", "Volume", "Pan", "Play", "Stop", "Pause", "Cycle",
        "Metronome", "Rewind", "Forward", "Go to Beginning", "Count-in", "Replace", "close button",
        "minimize button", "zoom button", "increment", "decrement",
    };
    return labels;
}

std::optional<std::pair<std::size_t, std::size_t>> quotedNameRange(std::string_view text) {
    static constexpr std::string_view straight = "\"", leftCurly = "\u201C", rightCurly = "\u201D";
    const auto bounds = graphemeBoundaries(text);
    auto character = [&](std::size_t index) { return text.substr(bounds[index], bounds[index + 1] - bounds[index]); };
    const std::size_t count = bounds.size() - 1;

    std::size_t open = count;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = character(i);
        if (c == straight || c == leftCurly) {
            open = i;
            break;
        }
    }
    if (open == count) return std::nullopt;
    const std::size_t start = open + 1;
    if (start == count) return std::nullopt;
    for (std::size_t i = count; i-- > start;) {
        const auto c = character(i);
        if (c == straight || c == rightCurly) {
            if (i == start) return std::nullopt;
            return std::pair{bounds[start], bounds[i]};
        }
    }
    return std::nullopt;
}

bool resolvedFilePath(const std::filesystem::path& path, const std::optional<std::filesystem::path>& other) {
    if (!other) return false;
    auto resolve = [](const std::filesystem::path& p) {
        std::error_code error;
        auto normal = p.lexically_normal();
        auto resolved = std::filesystem::weakly_canonical(normal, error);
        std::string text = (error ? normal : resolved).string();
        return std::string(stripTrailingSlashes(text));
    };
    return resolve(path) == resolve(*other);
}

}  // namespace tavrel
