#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/Hub/HubServer.h"

// What the hub makes of a peer's bytes, without a socket: the line rules of
// the connection's buffer, the handshake and every request. The server runs
// it for each connection; the fuzz target runs it on any bytes.
namespace tavrel::HubWire {

struct Lines {
    std::vector<std::string> lines;  // complete lines, in order, without their line feed
    bool overflow = false;           // more than OskivaHub::lineLimit bytes without a line feed
};
// Appends the chunk and takes every complete line out of the buffer; the
// bytes after the last line feed stay.
Lines take(std::string& buffer, std::string_view chunk);

// One peer as the protocol sees it.
struct Peer {
    std::string id;     // the connection's UUID
    std::string nonce;  // 32 lowercase hexadecimal characters
    std::optional<HubServer::Client> client;  // once the handshake was accepted
};

struct Context {
    std::string_view token;
    const std::vector<OskivaHub::Entry>* catalog = nullptr;
    std::function<Json::Value()> session;
    // A "loaded" that names a load by number.
    std::function<void(std::int64_t request, const HubServer::Loaded&)> loaded;
    platform::WallTime now{};
};

struct Outcome {
    std::optional<Json::Value> reply;
    bool close = false;    // after the reply
    bool changed = false;  // the client list changed: report it after the reply
};

// A line that is not one JSON object closes the connection.
std::optional<Json::Value> parseLine(std::string_view line);
// The handshake while the peer is unauthorised, a request afterwards.
Outcome handle(Peer& peer, const Json::Value& message, const Context& context);

Json::Value greeting(std::string_view nonce);
// A meter report from a "meters" request; none without a numeric "cut".
std::optional<HubServer::Meters> meters(const Json::Value& message, platform::WallTime now);

// A fresh random UUID in its 36-character upper-case form.
std::string randomUUID();

}  // namespace tavrel::HubWire
