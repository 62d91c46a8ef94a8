#pragma once

// Just enough HTTP/2, HPACK, gRPC and protobuf to make one unary call to the
// Pro Tools scripting service and read its answer. Pure byte work; the socket
// lives in the client.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel::PTSLWire {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

extern const Bytes preface;
inline constexpr std::string_view path = "/ptsl.PTSL/SendGrpcRequest";
inline constexpr std::int64_t requestVersion = 5;

// The window we announce is never replenished, so no answer can be larger.
inline constexpr std::size_t maxAnswerBytes = 16'777'216;

enum class FrameType : std::uint8_t {
    data = 0,
    headers = 1,
    rstStream = 3,
    settings = 4,
    ping = 6,
    goaway = 7,
    windowUpdate = 8,
    continuation = 9,
};

struct Failure {
    std::string malformed;
    bool operator==(const Failure&) const = default;
};

struct Reader {
    Bytes buffer;
    Bytes data;
    bool ended = false;
    std::optional<std::string> failure;
    // The grpc-status the server sent on stream 1, when it could be read.
    std::optional<std::int64_t> grpcStatus;
    std::optional<std::string> grpcStatusMessage;

    // Consumes whole frames; returns the frames to write back.
    Bytes feed(ByteView received);

private:
    void onHeaderBlock(ByteView block);
};

struct Response {
    std::int64_t command = 0;
    std::int64_t status = 0;
    std::int64_t progress = 0;
    std::int64_t version = 0;
    std::string body;
    std::string error;

    static std::expected<Response, Failure> decode(ByteView bytes);
    bool operator==(const Response&) const = default;
};

struct Field {
    std::uint64_t number = 0;
    std::variant<std::uint64_t, Bytes> value;
    bool operator==(const Field&) const = default;
};

Bytes varint(std::uint64_t value);
Bytes hpackInteger(std::uint64_t value, int prefixBits, std::uint8_t flags);
Bytes literalHeader(std::string_view name, std::string_view value);
Bytes frame(std::uint8_t type, std::uint8_t flags, std::uint32_t streamId, ByteView payload);
// Refuses (none) a message too long for the 32-bit length.
std::optional<Bytes> grpcMessage(ByteView message);
// The fields the client leaves empty come last, with their defaults.
Bytes requestMessage(std::int64_t commandId, std::int64_t version, std::string_view sessionId,
                     std::string_view bodyJson, std::string_view taskId = {},
                     std::int64_t versionMinor = 0, std::int64_t versionRevision = 0);
Bytes request(std::string_view path, std::string_view authority, ByteView message);

std::optional<Bytes> grpcPayload(ByteView data);
std::expected<std::uint64_t, Failure> readVarint(ByteView bytes, std::size_t& position);
std::expected<std::vector<Field>, Failure> fields(ByteView bytes);

}  // namespace tavrel::PTSLWire
