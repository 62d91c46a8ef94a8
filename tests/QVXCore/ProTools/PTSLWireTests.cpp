#include "QVXCore/ProTools/PTSLWire.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel::PTSLWire {
namespace {

Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') { ++i; continue; }
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PTSLWireRequest, RequestMessageFieldsAndOmissions) {
    struct Case { std::int64_t command; std::string session; std::string body; std::string expected; };
    const Case cases[] = {
        {3, "abc", "{}", "0A 09 10 03 18 05 22 03 61 62 63 12 02 7B 7D"},
        {0, "abc", "{}", "0A 07 18 05 22 03 61 62 63 12 02 7B 7D"},  // createSession: no command field
        {3, "", "{}", "0A 04 10 03 18 05 12 02 7B 7D"},                // before registration
        {3, "", "", "0A 04 10 03 18 05"},
        {300, "", "", "0A 05 10 AC 02 18 05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(requestMessage(c.command, requestVersion, c.session, c.body), hex(c.expected)) << c.expected;
    }
    // The fields the client leaves empty are still written when given.
    EXPECT_EQ(requestMessage(1, 5, "", "", "t", 2, 3), hex("0A 0B 0A 01 74 10 01 18 05 28 02 30 03"));
}

TEST(PTSLWireRequest, VarintsAndHpackIntegersAtPrefixBoundaries) {
    EXPECT_EQ(varint(0), hex("00"));
    EXPECT_EQ(varint(127), hex("7F"));
    EXPECT_EQ(varint(128), hex("80 01"));
    EXPECT_EQ(varint(static_cast<std::uint64_t>(-1)), hex("FF FF FF FF FF FF FF FF FF 01"));

    struct Case { std::uint64_t value; int prefix; std::uint8_t flags; std::string expected; };
    const Case cases[] = {
        {126, 7, 0, "7E"},      {127, 7, 0, "7F 00"},   {200, 7, 0, "7F 49"},
        {254, 7, 0, "7F 7F"},   {255, 7, 0, "7F 80 01"}, {10, 5, 0xE0, "EA"},
        {31, 5, 0, "1F 00"},    {1337, 5, 0, "1F 9A 0A"}, {0, 1, 0x80, "80"}, {1, 1, 0, "01 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hpackInteger(c.value, c.prefix, c.flags), hex(c.expected)) << c.value << "/" << c.prefix;
    }

    EXPECT_EQ(literalHeader("te", "trailers"), concat({hex("00 02"), text("te"), hex("08"), text("trailers")}));
    const std::string longName(127, 'n');
    const Bytes header = literalHeader(longName, std::string(200, 'v'));
    ASSERT_EQ(header.size(), 1 + 2 + 127 + 2 + 200u);
    EXPECT_EQ(Bytes(header.begin(), header.begin() + 3), hex("00 7F 00"));
    EXPECT_EQ(Bytes(header.begin() + 130, header.begin() + 132), hex("7F 49"));
}

TEST(PTSLWireRequest, FramesAndGrpcPrefix) {
    EXPECT_EQ(frame(0, 0x01, 0x80000001u, text("hi")), hex("00 00 02 00 01 00 00 00 01 68 69"));
    EXPECT_EQ(frame(4, 0x01, 0, {}), hex("00 00 00 04 01 00 00 00 00"));
    const Bytes big(0x012345, 0);
    const Bytes framed = frame(1, 0, 7, big);
    EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 9), hex("01 23 45 01 00 00 00 00 07"));
    EXPECT_EQ(grpcMessage(text("ab")), hex("00 00 00 00 02 61 62"));
}

TEST(PTSLWireRequest, WholeRequestByteForByte) {
    const Bytes message = requestMessage(3, 5, "abc", "{}");
    const Bytes block = concat({
        literalHeader(":method", "POST"), literalHeader(":scheme", "http"),
        literalHeader(":path", path), literalHeader(":authority", "127.0.0.1:31416"),
        literalHeader("content-type", "application/grpc"), literalHeader("te", "trailers")});
    const Bytes expected = concat({
        text("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"),
        hex("00 00 06 04 00 00 00 00 00  00 04 01 00 00 00"),
        hex("00 00 04 08 00 00 00 00 00  00 FF 00 01"),
        frame(1, 0x04, 1, block),
        frame(0, 0x01, 1, concat({hex("00 00 00 00 0F"), message})),
    });
    EXPECT_EQ(preface.size(), 24u);
    EXPECT_EQ(request(path, "127.0.0.1:31416", message), expected);
    // The header block starts with ":method" as a plain literal.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 2), hex("00 07"));
}

// A server answer: SETTINGS, PING, headers, a padded DATA split in two frames,
// DATA for another stream, then trailers.
Bytes sampleAnswer(const Bytes& message) {
    const Bytes grpc = *grpcMessage(message);
    const std::size_t half = grpc.size() / 2;
    const Bytes first(grpc.begin(), grpc.begin() + static_cast<std::ptrdiff_t>(half));
    const Bytes second(grpc.begin() + static_cast<std::ptrdiff_t>(half), grpc.end());
    return concat({
        frame(4, 0, 0, hex("00 03 00 00 00 64")),
        frame(6, 0, 0, hex("01 02 03 04 05 06 07 08")),
        frame(1, 0x04, 1, literalHeader(":status", "200")),
        frame(0, 0x08, 1, concat({hex("03"), first, hex("00 00 00")})),
        frame(0, 0, 3, text("other")),
        frame(0, 0, 1, second),
        frame(1, 0x05, 1, literalHeader("grpc-status", "0")),
    });
}

TEST(PTSLWireReader, SplitAtEveryByteActsOnEachFrameOnce) {
    const Bytes message = hex("0A 04 10 03 18 03 12 02 7B 7D");
    const Bytes answer = sampleAnswer(message);
    const Bytes replies = concat({hex("00 00 00 04 01 00 00 00 00"),
                                  hex("00 00 08 06 01 00 00 00 00 01 02 03 04 05 06 07 08")});
    for (std::size_t split = 0; split <= answer.size(); ++split) {
        Reader reader;
        Bytes written = reader.feed(ByteView(answer).first(split));
        const Bytes more = reader.feed(ByteView(answer).subspan(split));
        written.insert(written.end(), more.begin(), more.end());
        ASSERT_EQ(written, replies) << split;
        EXPECT_TRUE(reader.ended);
        EXPECT_FALSE(reader.failure);
        EXPECT_EQ(reader.grpcStatus, 0);
        EXPECT_TRUE(reader.buffer.empty());
        ASSERT_EQ(grpcPayload(reader.data), message) << split;
    }
    // Byte by byte as well.
    Reader reader;
    for (std::uint8_t b : answer) reader.feed(Bytes{b});
    EXPECT_EQ(grpcPayload(reader.data), message);
}

TEST(PTSLWireReader, PaddingAcksAndOtherStreams) {
    Reader reader;
    EXPECT_TRUE(reader.feed(frame(4, 0x01, 0, {})).empty());
    EXPECT_TRUE(reader.feed(frame(6, 0x01, 0, hex("00 00 00 00 00 00 00 00"))).empty());
    reader.feed(frame(0, 0x08, 1, hex("05 61 62 00 00 00 00 00")));
    EXPECT_EQ(reader.data, text("ab"));
    reader.feed(frame(0, 0x08, 1, hex("02 61 62")));
    reader.feed(frame(0, 0x08, 1, hex("09 61")));
    reader.feed(frame(0, 0x08, 1, {}));
    EXPECT_EQ(reader.data, text("ab"));
    reader.feed(frame(0, 0x01, 3, text("x")));
    EXPECT_FALSE(reader.ended);
    reader.feed(frame(2, 0, 1, hex("00 00 00 00 10")));  // PRIORITY is skipped
    reader.feed(frame(7, 0, 0, hex("00 00 00 01 00 00 00 00")));
    EXPECT_FALSE(reader.failure);
    EXPECT_EQ(reader.data, text("ab"));
}

TEST(PTSLWireReader, ServerEndings) {
    Reader early;
    early.feed(frame(7, 0, 0, hex("00 00 00 00 00 00 00 00")));
    EXPECT_TRUE(early.ended);
    EXPECT_EQ(early.failure, "the server closed the connection");

    Reader reset;
    reset.feed(frame(3, 0, 5, hex("00 00 00 08")));
    EXPECT_FALSE(reset.ended);
    reset.feed(frame(3, 0, 1, hex("00 00 00 08")));
    EXPECT_TRUE(reset.ended);
    EXPECT_EQ(reset.failure, "the server reset the call");
}

TEST(PTSLWireReader, NonZeroGrpcStatusIsReported) {
    const Bytes trailers = concat({hex("40 0B"), text("grpc-status"), hex("01"), text("5"),
                                   literalHeader("grpc-message", "not found")});
    Reader reader;
    reader.feed(concat({frame(1, 0x04, 1, hex("88")),  // indexed :status 200
                        frame(1, 0x05, 1, trailers)}));
    EXPECT_TRUE(reader.ended);
    EXPECT_EQ(reader.grpcStatus, 5);
    EXPECT_EQ(reader.failure, "the server answered with gRPC status 5: not found");

    // Trailers-only answer inside a padded HEADERS frame with priority.
    Reader padded;
    padded.feed(frame(1, 0x2D, 1, concat({hex("02 00 00 00 00 10"), literalHeader("grpc-status", "13"),
                                          hex("00 00")})));
    EXPECT_EQ(padded.grpcStatus, 13);
    EXPECT_EQ(padded.failure, "the server answered with gRPC status 13");
}

TEST(PTSLWireReader, AStatusThatIsNoShortNumberCountsAsUnknown) {
    // A long run of digits once overflowed while being read.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"0", 0},
        {"14", 14},
        {"999999999", 999999999},
        {"1000000000", 2},
        {"17777777777000000000000000000", 2},
        {std::string(4000, '9'), 2},
        {"1x", 2},
        {"-1", 2},
        {"", 2},
    };
    for (const auto& [status, expected] : cases) {
        Reader reader;
        reader.feed(frame(1, 0x05, 1, literalHeader("grpc-status", status)));
        EXPECT_EQ(reader.grpcStatus, expected) << status;
        EXPECT_TRUE(reader.ended) << status;
    }
}

TEST(PTSLWireReader, OversizedAnswerFailsAtOnce) {
    Reader reader;
    // The prefix announces 16 MiB of message: more than the window allows.
    reader.feed(frame(0, 0, 1, hex("00 01 00 00 00 7B")));
    EXPECT_TRUE(reader.ended);
    EXPECT_EQ(reader.failure, "the answer is too large to read");

    Reader exact;
    exact.feed(frame(0, 0, 1, hex("00 00 FF FF FB 7B")));  // 5 + N is exactly the window
    EXPECT_FALSE(exact.ended);
    EXPECT_FALSE(exact.failure);
}

TEST(PTSLWireDecode, GrpcPayload) {
    EXPECT_FALSE(grpcPayload(hex("00 00 00 00")));
    EXPECT_FALSE(grpcPayload(hex("00 00 00 00 03 61 62")));
    EXPECT_EQ(grpcPayload(hex("00 00 00 00 00")), Bytes{});
    EXPECT_EQ(grpcPayload(hex("01 00 00 00 01 61 00 00 00 00 01 62")), text("a"));
}

TEST(PTSLWireDecode, ResponseFields) {
    const auto full = Response::decode(
        concat({hex("0A 0D 0A 01 78 10 03 18 03 20 64 28 05 38 01"), hex("12 02 7B 7D"), hex("1A 01 45"),
                hex("20 09 09 01 02 03 04 05 06 07 08 0D 01 02 03 04")}));
    ASSERT_TRUE(full) << full.error().malformed;
    EXPECT_EQ(*full, (Response{3, 3, 100, 5, "{}", "E"}));

    EXPECT_EQ(Response::decode(hex("12 02 7B 7D")), (Response{0, 0, 0, 0, "{}", ""}));
    EXPECT_EQ(Response::decode({}), Response{});
    // A later field wins; a header number sent as bytes counts 0.
    EXPECT_EQ(Response::decode(hex("12 01 61 12 01 62 0A 03 12 01 7A 0A 02 18 04"))->body, "b");
    EXPECT_EQ(Response::decode(hex("0A 05 10 07 12 01 7A"))->command, 0);
    // Invalid UTF-8 is replaced, not refused.
    EXPECT_EQ(Response::decode(hex("12 02 61 FF"))->body, "a\xEF\xBF\xBD");

    struct Case { std::string bytes; std::string failure; };
    const Case failures[] = {
        {"1B", "wire type 3"},
        {"0C", "wire type 4"},
        {"12 05 61", "length"},
        {"12 FF FF FF FF FF FF FF FF FF 01", "length"},
        {"08 FF FF FF FF FF FF FF FF FF FF 01", "varint"},
        {"08 80", "varint"},
        {"09 01 02", "fixed64"},
        {"0D 01", "fixed32"},
        {"0A 01 1B", "wire type 3"},
        {"0A 0B 10 FF FF FF FF FF FF FF FF FF 01", "varint"},
    };
    for (const Case& c : failures) {
        const auto result = Response::decode(hex(c.bytes));
        ASSERT_FALSE(result) << c.bytes;
        EXPECT_EQ(result.error().malformed, c.failure) << c.bytes;
    }
}

TEST(PTSLWireDecode, FieldsList) {
    const auto list = fields(hex("08 96 01 12 02 61 62"));
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<Field>{{1, std::uint64_t{150}}, {2, text("ab")}}));
}

}  // namespace
}  // namespace tavrel::PTSLWire
