#include "QVXCore/ProTools/PTSLWire.h"

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace tavrel::PTSLWire {

namespace {

constexpr std::uint8_t flagEndStream = 0x01;
constexpr std::uint8_t flagAck = 0x01;
constexpr std::uint8_t flagPadded = 0x08;
constexpr std::uint8_t flagPriority = 0x20;
constexpr std::uint32_t ownStream = 1;

void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void lengthDelimited(Bytes& out, std::uint8_t tag, ByteView bytes) {
    out.push_back(tag);
    append(out, varint(bytes.size()));
    append(out, bytes);
}

void varintField(Bytes& out, std::uint8_t tag, std::int64_t value) {
    if (value == 0) return;
    out.push_back(tag);
    append(out, varint(static_cast<std::uint64_t>(value)));
}

std::string lossyUTF8(ByteView bytes) {
    std::string text(bytes.begin(), bytes.end());
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUTF8String(out);
    return out;
}

std::optional<std::uint64_t> readHpackInteger(ByteView block, std::size_t& pos, int prefixBits) {
    if (pos >= block.size()) return std::nullopt;
    const std::uint64_t max = (std::uint64_t{1} << prefixBits) - 1;
    std::uint64_t value = block[pos++] & max;
    if (value < max) return value;
    for (int shift = 0; shift <= 56; shift += 7) {
        if (pos >= block.size()) return std::nullopt;
        const std::uint8_t byte = block[pos++];
        value += std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

struct HpackString {
    bool huffman = false;
    std::string text;
};

std::optional<HpackString> readHpackString(ByteView block, std::size_t& pos) {
    if (pos >= block.size()) return std::nullopt;
    const bool huffman = (block[pos] & 0x80) != 0;
    const auto length = readHpackInteger(block, pos, 7);
    if (!length || *length > block.size() - pos) return std::nullopt;
    HpackString result{huffman, std::string(block.begin() + pos, block.begin() + pos + *length)};
    pos += *length;
    return result;
}

}  // namespace

const Bytes preface = [] {
    constexpr std::string_view text = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    return Bytes(text.begin(), text.end());
}();

Bytes varint(std::uint64_t value) {
    Bytes out;
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

Bytes hpackInteger(std::uint64_t value, int prefixBits, std::uint8_t flags) {
    const std::uint64_t max = (std::uint64_t{1} << prefixBits) - 1;
    if (value < max) return {static_cast<std::uint8_t>(flags | value)};
    Bytes out{static_cast<std::uint8_t>(flags | max)};
    std::uint64_t rest = value - max;
    while (rest >= 128) {
        out.push_back(static_cast<std::uint8_t>((rest % 128) | 0x80));
        rest /= 128;
    }
    out.push_back(static_cast<std::uint8_t>(rest));
    return out;
}

Bytes literalHeader(std::string_view name, std::string_view value) {
    Bytes out{0x00};
    append(out, hpackInteger(name.size(), 7, 0));
    append(out, name);
    append(out, hpackInteger(value.size(), 7, 0));
    append(out, value);
    return out;
}

Bytes frame(std::uint8_t type, std::uint8_t flags, std::uint32_t streamId, ByteView payload) {
    const std::size_t length = payload.size();
    const std::uint32_t stream = streamId & 0x7FFFFFFFu;
    Bytes out{static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
              static_cast<std::uint8_t>(length), type, flags,
              static_cast<std::uint8_t>(stream >> 24), static_cast<std::uint8_t>(stream >> 16),
              static_cast<std::uint8_t>(stream >> 8), static_cast<std::uint8_t>(stream)};
    append(out, payload);
    return out;
}

std::optional<Bytes> grpcMessage(ByteView message) {
    if (message.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto length = static_cast<std::uint32_t>(message.size());
    Bytes out{0x00, static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
              static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    append(out, message);
    return out;
}

Bytes requestMessage(std::int64_t commandId, std::int64_t version, std::string_view sessionId,
                     std::string_view bodyJson, std::string_view taskId, std::int64_t versionMinor,
                     std::int64_t versionRevision) {
    Bytes header;
    if (!taskId.empty()) lengthDelimited(header, 0x0A, bytesOf(taskId));
    varintField(header, 0x10, commandId);
    varintField(header, 0x18, version);
    if (!sessionId.empty()) lengthDelimited(header, 0x22, bytesOf(sessionId));
    varintField(header, 0x28, versionMinor);
    varintField(header, 0x30, versionRevision);

    Bytes out;
    lengthDelimited(out, 0x0A, header);
    if (!bodyJson.empty()) lengthDelimited(out, 0x12, bytesOf(bodyJson));
    return out;
}

Bytes request(std::string_view requestPath, std::string_view authority, ByteView message) {
    Bytes out = preface;
    const Bytes settings{0x00, 0x04, 0x01, 0x00, 0x00, 0x00};
    append(out, frame(static_cast<std::uint8_t>(FrameType::settings), 0x00, 0, settings));
    const Bytes increment{0x00, 0xFF, 0x00, 0x01};
    append(out, frame(static_cast<std::uint8_t>(FrameType::windowUpdate), 0x00, 0, increment));

    Bytes block;
    append(block, literalHeader(":method", "POST"));
    append(block, literalHeader(":scheme", "http"));
    append(block, literalHeader(":path", requestPath));
    append(block, literalHeader(":authority", authority));
    append(block, literalHeader("content-type", "application/grpc"));
    append(block, literalHeader("te", "trailers"));
    append(out, frame(static_cast<std::uint8_t>(FrameType::headers), 0x04, ownStream, block));

    // Request messages are a few hundred bytes at most, far from 4 GiB.
    const Bytes body = grpcMessage(message).value_or(Bytes{});
    append(out, frame(static_cast<std::uint8_t>(FrameType::data), flagEndStream, ownStream, body));
    return out;
}

Bytes Reader::feed(ByteView received) {
    append(buffer, received);
    Bytes replies;
    std::size_t consumed = 0;
    while (buffer.size() - consumed >= 9) {
        const std::uint8_t* h = buffer.data() + consumed;
        const std::size_t length = (std::size_t{h[0]} << 16) | (std::size_t{h[1]} << 8) | h[2];
        if (buffer.size() - consumed < 9 + length) break;
        const std::uint8_t type = h[3];
        const std::uint8_t flags = h[4];
        const std::uint32_t stream =
            ((std::uint32_t{h[5]} << 24) | (std::uint32_t{h[6]} << 16) | (std::uint32_t{h[7]} << 8) | h[8]) &
            0x7FFFFFFFu;
        const ByteView payload(h + 9, length);
        consumed += 9 + length;

        const auto fail = [this](std::string sentence) {
            if (!failure) failure = std::move(sentence);
            ended = true;
        };

        switch (type) {
        case static_cast<std::uint8_t>(FrameType::data): {
            if (stream != ownStream) break;
            ByteView chunk = payload;
            if ((flags & flagPadded) && !payload.empty()) {
                const std::size_t pad = payload[0];
                chunk = pad >= payload.size() - 1 ? ByteView{} : payload.subspan(1, payload.size() - 1 - pad);
            }
            if (failure) break;
            if (data.size() + chunk.size() > maxAnswerBytes) {
                fail("the answer is too large to read");
                break;
            }
            append(data, chunk);
            // The prefix tells the full size; a message past the window would
            // only stall, so give up as soon as it is announced.
            if (data.size() >= 5) {
                const std::size_t announced = (std::size_t{data[1]} << 24) | (std::size_t{data[2]} << 16) |
                                              (std::size_t{data[3]} << 8) | data[4];
                if (announced + 5 > maxAnswerBytes) {
                    fail("the answer is too large to read");
                    break;
                }
            }
            if (flags & flagEndStream) ended = true;
            break;
        }
        case static_cast<std::uint8_t>(FrameType::headers): {
            if (stream != ownStream) break;
            ByteView block = payload;
            std::size_t skip = 0, pad = 0;
            if (flags & flagPadded) {
                pad = block.empty() ? 0 : block[0];
                skip += 1;
            }
            if (flags & flagPriority) skip += 5;
            if (skip + pad <= block.size()) {
                onHeaderBlock(block.subspan(skip, block.size() - skip - pad));
            }
            if (grpcStatus && *grpcStatus != 0) {
                fail(grpcStatusMessage && !grpcStatusMessage->empty()
                         ? fmt::format("the server answered with gRPC status {}: {}", *grpcStatus, *grpcStatusMessage)
                         : fmt::format("the server answered with gRPC status {}", *grpcStatus));
            }
            if (flags & flagEndStream) ended = true;
            break;
        }
        case static_cast<std::uint8_t>(FrameType::rstStream):
            if (stream == ownStream) fail("the server reset the call");
            break;
        case static_cast<std::uint8_t>(FrameType::settings):
            if (!(flags & flagAck))
                append(replies, frame(static_cast<std::uint8_t>(FrameType::settings), flagAck, 0, {}));
            break;
        case static_cast<std::uint8_t>(FrameType::ping):
            if (!(flags & flagAck))
                append(replies, frame(static_cast<std::uint8_t>(FrameType::ping), flagAck, 0, payload));
            break;
        case static_cast<std::uint8_t>(FrameType::goaway):
            if (data.empty()) fail("the server closed the connection");
            break;
        default:
            break;
        }
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
    return replies;
}

// Reads the literal fields of a header block, looking only for grpc-status and
// grpc-message. Indexed fields and Huffman-coded strings are skipped: those
// two names are not in the static table, so a server that wants them read
// sends them as literals.
void Reader::onHeaderBlock(ByteView block) {
    std::size_t pos = 0;
    while (pos < block.size()) {
        const std::uint8_t first = block[pos];
        int prefix = 0;
        if (first & 0x80) {
            if (!readHpackInteger(block, pos, 7)) return;
            continue;
        } else if (first & 0x40) {
            prefix = 6;
        } else if (first & 0x20) {
            if (!readHpackInteger(block, pos, 5)) return;
            continue;
        } else {
            prefix = 4;
        }
        const auto index = readHpackInteger(block, pos, prefix);
        if (!index) return;
        std::optional<HpackString> name;
        if (*index == 0) {
            name = readHpackString(block, pos);
            if (!name) return;
        }
        const auto value = readHpackString(block, pos);
        if (!value) return;
        if (!name || name->huffman || value->huffman) continue;
        if (name->text == "grpc-status") {
            // Nine digits at most, so the number cannot overflow.
            const std::string& text = value->text;
            const bool digits = !text.empty() && text.size() <= 9 &&
                                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
            std::int64_t status = 0;
            if (digits)
                for (char c : text) status = status * 10 + (c - '0');
            // An unreadable status still says the call did not succeed.
            grpcStatus = digits ? status : 2;
        } else if (name->text == "grpc-message") {
            grpcStatusMessage = value->text;
        }
    }
}

std::optional<Bytes> grpcPayload(ByteView data) {
    if (data.size() < 5) return std::nullopt;
    const std::size_t length = (std::size_t{data[1]} << 24) | (std::size_t{data[2]} << 16) |
                               (std::size_t{data[3]} << 8) | data[4];
    if (data.size() - 5 < length) return std::nullopt;
    return Bytes(data.begin() + 5, data.begin() + 5 + static_cast<std::ptrdiff_t>(length));
}

std::expected<std::uint64_t, Failure> readVarint(ByteView bytes, std::size_t& position) {
    std::uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
        if (position >= bytes.size()) return std::unexpected(Failure{"varint"});
        const std::uint8_t byte = bytes[position++];
        value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
        if ((byte & 0x80) == 0) return value;
    }
    return std::unexpected(Failure{"varint"});
}

std::expected<std::vector<Field>, Failure> fields(ByteView bytes) {
    std::vector<Field> out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto tag = readVarint(bytes, pos);
        if (!tag) return std::unexpected(tag.error());
        const std::uint64_t number = *tag >> 3;
        const unsigned wireType = static_cast<unsigned>(*tag & 0x07);
        switch (wireType) {
        case 0: {
            const auto value = readVarint(bytes, pos);
            if (!value) return std::unexpected(value.error());
            out.push_back({number, *value});
            break;
        }
        case 2: {
            const auto length = readVarint(bytes, pos);
            if (!length) return std::unexpected(length.error());
            if (*length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
                *length > bytes.size() - pos)
                return std::unexpected(Failure{"length"});
            const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(pos);
            out.push_back({number, Bytes(begin, begin + static_cast<std::ptrdiff_t>(*length))});
            pos += *length;
            break;
        }
        case 1:
            if (bytes.size() - pos < 8) return std::unexpected(Failure{"fixed64"});
            pos += 8;
            break;
        case 5:
            if (bytes.size() - pos < 4) return std::unexpected(Failure{"fixed32"});
            pos += 4;
            break;
        default:
            return std::unexpected(Failure{fmt::format("wire type {}", wireType)});
        }
    }
    return out;
}

std::expected<Response, Failure> Response::decode(ByteView bytes) {
    const auto top = fields(bytes);
    if (!top) return std::unexpected(top.error());
    Response response;
    for (const Field& field : *top) {
        const Bytes* text = std::get_if<Bytes>(&field.value);
        if (field.number == 1) {
            if (!text) continue;
            const auto header = fields(*text);
            if (!header) return std::unexpected(header.error());
            for (const Field& h : *header) {
                std::int64_t* target = h.number == 2   ? &response.command
                                       : h.number == 3 ? &response.status
                                       : h.number == 4 ? &response.progress
                                       : h.number == 5 ? &response.version
                                                       : nullptr;
                if (!target) continue;
                const auto* number = std::get_if<std::uint64_t>(&h.value);
                if (!number) {
                    *target = 0;
                    continue;
                }
                if (*number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return std::unexpected(Failure{"varint"});
                *target = static_cast<std::int64_t>(*number);
            }
        } else if (field.number == 2 && text) {
            response.body = lossyUTF8(*text);
        } else if (field.number == 3 && text) {
            response.error = lossyUTF8(*text);
        }
    }
    return response;
}

}  // namespace tavrel::PTSLWire
