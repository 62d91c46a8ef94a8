#include "QVXCore/Support/Plist.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace tavrel::Plist {

namespace {

// --- Binary lists ------------------------------------------------------------
//
// The trailer gives the offset table; each object starts with a marker byte
// whose high nibble is its kind and low nibble its size (0xF: the size
// follows as an integer object). Containers hold object references.

constexpr std::size_t headerSize = 8;   // "bplist00"
constexpr std::size_t trailerSize = 32;

enum Kind : unsigned { asciiString = 0x5, utf16String = 0x6, array = 0xA, set = 0xC, dictionary = 0xD };

std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t at, std::size_t width) {
    if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

class BinaryCheck {
public:
    explicit BinaryCheck(std::string_view bytes) : bytes_(bytes) {}

    bool safe() {
        if (!readTrailer()) return false;
        state_.assign(count_, State::unseen);
        expanded_.assign(count_, 0);
        // Without shared containers a list expands to one node per reference;
        // far more means copies of copies.
        expansionLimit_ = 2 * (bytes_.size() / refSize_) + 4096;
        return walk();
    }

private:
    enum class State : std::uint8_t { unseen, open, done };

    struct Object {
        unsigned kind = 0;
        std::uint64_t size = 0;     // characters of a string, members of a container
        std::uint64_t payload = 0;  // where the characters or references start
    };

    struct Frame {
        std::uint64_t index;
        std::uint64_t payload;
        std::uint64_t references;
        std::uint64_t next = 0;
        std::uint64_t expanded = 1;
    };

    bool readTrailer() {
        if (bytes_.size() < headerSize + trailerSize) return false;
        const std::uint64_t at = bytes_.size() - trailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes_[at + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[at + 7]);
        const auto count = bigEndian(bytes_, at + 8, 8);
        const auto top = bigEndian(bytes_, at + 16, 8);
        const auto table = bigEndian(bytes_, at + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || !count || !top || !table)
            return false;
        if (*count == 0 || *top >= *count || *table < headerSize || *table > at) return false;
        if (*count > (at - *table) / offsetSize_) return false;
        count_ = *count;
        top_ = *top;
        table_ = *table;
        return true;
    }

    std::optional<Object> object(std::uint64_t index) const {
        const auto offset = bigEndian(bytes_, table_ + index * offsetSize_, offsetSize_);
        if (!offset || *offset < headerSize || *offset >= table_) return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes_[*offset]);
        Object object{static_cast<unsigned>(marker >> 4u), static_cast<unsigned>(marker & 0xFu), *offset + 1};
        const bool sized = object.kind == 0x4 || object.kind == asciiString || object.kind == utf16String ||
                           object.kind == array || object.kind == set || object.kind == dictionary;
        if (sized && object.size == 0xF) {
            if (object.payload >= table_) return std::nullopt;
            const auto intMarker = static_cast<unsigned char>(bytes_[object.payload]);
            if ((intMarker >> 4u) != 0x1 || (intMarker & 0xFu) > 3) return std::nullopt;
            const std::size_t width = std::size_t(1) << (intMarker & 0xFu);
            const auto size = bigEndian(bytes_, object.payload + 1, width);
            if (!size) return std::nullopt;
            object.size = *size;
            object.payload += 1 + width;
        }
        return object;
    }

    static bool isContainer(const Object& object) {
        return object.kind == array || object.kind == set || object.kind == dictionary;
    }

    // The part of the object area that holds `count` units of `width` bytes.
    std::optional<std::string_view> span(std::uint64_t at, std::uint64_t count, std::uint64_t width) const {
        if (at > table_ || count > (table_ - at) / width) return std::nullopt;
        return bytes_.substr(at, count * width);
    }

    // Strings must not hold U+0000: libplist aborts on them.
    bool leafSafe(const Object& object) const {
        if (object.kind == asciiString) {
            const auto text = span(object.payload, object.size, 1);
            return text && text->find('\0') == std::string_view::npos;
        }
        if (object.kind == utf16String) {
            const auto units = span(object.payload, object.size, 2);
            if (!units) return false;
            for (std::size_t i = 0; i < units->size(); i += 2)
                if ((*units)[i] == '\0' && (*units)[i + 1] == '\0') return false;
        }
        return true;
    }

    std::uint64_t saturated(std::uint64_t a, std::uint64_t b) const {
        return std::min(a + std::min(b, expansionLimit_ + 1), expansionLimit_ + 1);
    }

    // Opens a container (a new frame) or settles a leaf; false when unsafe.
    bool enter(std::uint64_t index, std::vector<Frame>& stack) {
        const auto found = object(index);
        if (!found) return false;
        if (!isContainer(*found)) {
            if (!leafSafe(*found)) return false;
            state_[index] = State::done;
            expanded_[index] = 1;
            if (!stack.empty()) stack.back().expanded = saturated(stack.back().expanded, 1);
            return true;
        }
        if (stack.size() >= maximumDepth) return false;
        const std::uint64_t references = found->kind == dictionary ? 2 * found->size : found->size;
        if (found->size > std::numeric_limits<std::uint64_t>::max() / 2) return false;
        if (!span(found->payload, references, refSize_)) return false;
        state_[index] = State::open;
        stack.push_back(Frame{index, found->payload, references});
        return true;
    }

    // Depth first without recursion; every object is looked at once.
    bool walk() {
        std::vector<Frame> stack;
        if (!enter(top_, stack)) return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.references) {
                const auto child = bigEndian(bytes_, frame.payload + frame.next * refSize_, refSize_);
                ++frame.next;
                if (!child || *child >= count_) return false;
                switch (state_[*child]) {
                    case State::open:
                        return false;  // a container inside itself
                    case State::done:
                        frame.expanded = saturated(frame.expanded, expanded_[*child]);
                        break;
                    case State::unseen:
                        if (!enter(*child, stack)) return false;
                        break;
                }
                continue;
            }
            const Frame finished = frame;
            stack.pop_back();
            if (finished.expanded > expansionLimit_) return false;
            state_[finished.index] = State::done;
            expanded_[finished.index] = finished.expanded;
            if (!stack.empty()) stack.back().expanded = saturated(stack.back().expanded, finished.expanded);
        }
        return true;
    }

    std::string_view bytes_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, top_ = 0, table_ = 0;
    std::uint64_t expansionLimit_ = 0;
    std::vector<State> state_;
    std::vector<std::uint64_t> expanded_;
};

// --- XML lists ---------------------------------------------------------------

// Element depth by a plain scan of the tags: comments, processing
// instructions, declarations and CDATA are stepped over; quotes inside a tag
// are honoured. The plist element and a leaf (<string>) come on top of the
// containers.
bool xmlShallowEnough(std::string_view text) {
    constexpr std::size_t elementLimit = maximumDepth + 2;
    std::size_t depth = 0;
    std::size_t at = 0;
    auto skipPast = [&](std::string_view end) {
        const auto found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at += 4;
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at += 9;
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            at += 2;
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            at += 2;
            skipPast(">");
        } else if (rest.starts_with("</")) {
            at += 2;
            skipPast(">");
            if (depth > 0) --depth;
        } else {
            ++at;
            char quote = 0;
            char last = 0;
            while (at < text.size()) {
                const char c = text[at++];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
                if (c != '>') last = c;
            }
            if (last != '/' && ++depth > elementLimit) return false;
        }
    }
    return true;
}

}  // namespace

Node parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    plist_t root = nullptr;
    if (bytes.starts_with("bplist00")) {
        if (!BinaryCheck(bytes).safe()) return nullptr;
        plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    } else {
        if (!xmlShallowEnough(bytes)) return nullptr;
        plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    }
    return Node(root);
}

std::optional<std::string> string(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text) return std::nullopt;
    std::string value(text, static_cast<std::size_t>(length));
    // A binary list's ASCII strings may carry any byte; text that is not
    // UTF-8 is as unreadable as text with a zero in it.
    if (value.find('\0') != std::string::npos || !Text::isValidUTF8(value)) return std::nullopt;
    return value;
}

std::optional<std::string> string(plist_t dictionary, const char* key) {
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return std::nullopt;
    return string(plist_dict_get_item(dictionary, key));
}

bool forEachMember(plist_t dictionary, const std::function<bool(const std::string& key, plist_t value)>& visit) {
    if (!dictionary || plist_get_node_type(dictionary) != PLIST_DICT) return true;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    if (!iterator) return true;
    bool finished = true;
    while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        const std::string name = key ? key : "";
        std::free(key);
        // A key that is not UTF-8 names nothing a reader looks for.
        if (!Text::isValidUTF8(name)) continue;
        if (!visit(name, value)) {
            finished = false;
            break;
        }
    }
    std::free(iterator);
    return finished;
}

}  // namespace tavrel::Plist
