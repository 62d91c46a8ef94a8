// What the Pro Tools scripting service sends back: HTTP/2 frames (with HPACK
// header blocks), the gRPC message inside and the protobuf answer with its
// JSON body. Any bytes, cut anywhere, read the same and never crash.

#include "FuzzCheck.h"
#include "QVXCore/ProTools/PTSLClient.h"
#include "QVXCore/ProTools/PTSLWire.h"

namespace Wire = tavrel::PTSLWire;

namespace {

void readAnswer(Wire::ByteView payload) {
    (void)Wire::fields(payload);
    const auto response = Wire::Response::decode(payload);
    if (!response) return;
    if (const auto answer = tavrel::PTSLClient::answer(*response)) {
        if (*answer) tavrel::fuzz::check((*answer)->is_object());
        else (void)answer->error().description();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    if (size == 0) return 0;
    const Wire::ByteView all(data + 1, size - 1);
    // The first byte says where the stream is cut in two, as a socket may.
    const std::size_t cut = all.empty() ? 0 : data[0] % (all.size() + 1);

    Wire::Reader whole;
    const Wire::Bytes wholeReplies = whole.feed(all);
    Wire::Reader parts;
    Wire::Bytes partReplies = parts.feed(all.first(cut));
    const Wire::Bytes rest = parts.feed(all.subspan(cut));
    partReplies.insert(partReplies.end(), rest.begin(), rest.end());

    check(whole.data == parts.data && whole.ended == parts.ended && whole.failure == parts.failure);
    check(whole.grpcStatus == parts.grpcStatus && whole.grpcStatusMessage == parts.grpcStatusMessage);
    check(wholeReplies == partReplies);
    check(whole.data.size() <= Wire::maxAnswerBytes);

    if (const auto payload = Wire::grpcPayload(whole.data)) readAnswer(*payload);
    // The protobuf layer alone, for inputs that are no frames.
    readAnswer(all);
    return 0;
}
