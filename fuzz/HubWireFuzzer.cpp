// Bytes from a plug-in on the hub's socket, in chunks of any size: the line
// reader, the handshake and every request give replies or a closed
// connection, never a crash. The hub folder's files (catalogue, clip usuals,
// watch records) are read from the same bytes.

#include <string>

#include "FuzzCheck.h"
#include "QVXCore/Hub/ClipUsuals.h"
#include "QVXCore/Hub/FolderWatch.h"
#include "QVXCore/Hub/HubWire.h"
#include "QVXCore/Hub/OskivaHub.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using fuzz::check;
    if (size == 0) return 0;
    const std::string_view bytes = fuzz::text(data + 1, size - 1);

    (void)OskivaHub::decodeCatalog(bytes);
    (void)ClipUsuals::decode(bytes);
    (void)FolderWatch::decodeStored(bytes);

    static const std::string token(64, 'a');
    static const std::vector<OskivaHub::Entry> catalog{
        {"Kick 01", "/s/k.wav", "one_shot", "kick", "drums", "C major", 120, 0.5},
        {"Keys", "/s/l.wav", "loop", "keys", "instrument", std::nullopt, std::nullopt, std::nullopt}};
    HubWire::Peer peer{"00000000-0000-4000-8000-000000000000", "0123456789abcdef0123456789abcdef", std::nullopt};
    // Half the inputs start authorised, so requests are reached at once.
    if (data[0] & 1) {
        HubServer::Client client;
        client.id = client.instance = peer.id;
        client.product = "Snipwell";
        peer.client = std::move(client);
    }
    HubWire::Context context;
    context.token = token;
    context.catalog = &catalog;
    context.session = [] { return Json::Value{{"key", "A minor"}}; };
    context.loaded = [](std::int64_t, const HubServer::Loaded& loaded) { check(loaded.request.has_value()); };

    // Chunk sizes from the first byte, as the socket may cut anywhere.
    const std::size_t step = 1 + (data[0] >> 1) * 97;
    std::string buffer;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        const auto taken = HubWire::take(buffer, bytes.substr(at, step));
        check(buffer.find('\n') == std::string::npos);
        for (const auto& line : taken.lines) {
            check(line.find('\n') == std::string::npos);
            const auto message = HubWire::parseLine(line);
            if (!message) return 0;
            const bool wasAuthorised = peer.client.has_value();
            const auto outcome = HubWire::handle(peer, *message, context);
            if (outcome.reply) {
                check(outcome.reply->is_object());
                (void)Json::dump(*outcome.reply);
            }
            if (outcome.close) {
                check(!wasAuthorised && !peer.client);
                return 0;
            }
            if (peer.client) {
                check(!peer.client->product.empty());
                if (peer.client->meters) check(peer.client->meters->blame.size() <= 8);
            }
        }
        if (taken.overflow) return 0;
        check(buffer.size() <= OskivaHub::lineLimit);
    }
    return 0;
}
