#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/SerialQueue.h"

namespace tavrel {

class ReadinessThread;

// The hub side of the plug-in protocol: listens on "hub.sock" in the hub
// folder, checks each plug-in's proof of the token, answers its requests,
// keeps one record per authorised plug-in and pushes "load" and "offer"
// events to a chosen one.
//
// Only the user's own processes are served: the folder must be private,
// peers of another user are closed at once. A peer that has not proved
// itself within handshakeTimeout is closed, no more than connectionLimit
// connections are held, and a peer that leaves its buffer full for
// writeStallLimit while the hub writes to it is dropped, so no plug-in can
// hold the hub's queue.
//
// Every property lives on the serial queue "oskiva.hub"; one thread waits
// on the sockets and hands readiness to it. The handlers (onChange,
// session, a load's done) run on that queue and must not call the waiting
// operations below.
class HubServer {
public:
    struct Culprit {
        std::string track;  // at most 96 characters
        double share = 0;   // 0 ... 1
        bool operator==(const Culprit&) const = default;
    };

    struct Meters {
        double cutDb = 0;
        std::optional<double> louderLU;
        std::optional<double> outDbTP;
        std::vector<double> bandsCutDb;
        std::vector<Culprit> blame;  // at most 8
        platform::WallTime at{};
        static constexpr platform::Seconds freshFor{3};
        // Less than 3 seconds since the report arrived.
        bool isFresh(platform::WallTime now) const;
        bool operator==(const Meters&) const = default;
    };

    struct Loaded {
        std::string path;
        bool ok = false;
        std::optional<std::int64_t> frames;
        std::optional<double> sampleRate;
        std::optional<std::string> error;
        std::optional<std::int64_t> request;
        platform::WallTime at{};
        bool operator==(const Loaded&) const = default;
    };

    struct Client {
        std::string id;  // the connection's UUID, upper case
        std::string product;
        std::string version;
        std::string instance;
        std::optional<std::string> host;
        platform::WallTime connectedAt{};
        std::optional<Loaded> lastLoaded;
        std::map<std::string, double> state;
        std::optional<Meters> meters;
        std::optional<std::string> track;
        std::optional<std::string> offerAnswer;
        std::optional<std::string> offerRole;
        bool operator==(const Client&) const = default;
    };

    struct StartError : std::runtime_error {
        enum class Case {
            socket,  // "socket", "path too long", "bind <errno>", "listen"
            folder,  // the hub folder could not be made, or is not private
        };
        StartError(Case kind, std::string text);
        Case kind;
        std::string text;
    };

    using ChangeHandler = std::function<void(std::vector<Client>)>;
    using SessionProvider = std::function<Json::Value()>;
    using LoadHandler = std::function<void(const Loaded&)>;

    static constexpr platform::Seconds handshakeTimeout{10};
    static constexpr std::size_t connectionLimit = 64;
    static constexpr platform::Seconds writeStallLimit{2};
    static constexpr int backlog = 16;

    explicit HubServer(std::filesystem::path directory);
    ~HubServer();  // stops
    HubServer(const HubServer&) = delete;
    HubServer& operator=(const HubServer&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    // Set before start.
    void setOnChange(ChangeHandler handler);
    void setSession(SessionProvider provider);

    // Listens (nothing when it already does): a new token in "hub.token".
    // Throws StartError.
    void start();
    // Drops every connection, removes "hub.sock" and "hub.token".
    void stop();
    bool isListening();
    void setCatalog(std::vector<OskivaHub::Entry> entries);  // queued, no wait
    // Authorised plug-ins, earliest connection first.
    std::vector<Client> clients();
    // Whether the "load" event was written; `done` is called once, on the
    // hub queue, with the "loaded" that answers it.
    bool load(const std::string& path, const std::string& clientID, LoadHandler done);
    bool offer(const std::string& role, const std::string& label, const std::map<std::string, double>& params,
               const std::string& clientID);

private:
    struct Connection;
    struct Life;

    void acceptPending();
    void receive(std::uint64_t key);
    void handleLine(std::uint64_t key, const Json::Value& message);
    // Writes one message; drops a peer that stalls past writeStallLimit.
    bool write(std::uint64_t key, const Json::Value& message);
    void drop(std::uint64_t key);
    void notifyChange();
    std::vector<Client> clientList() const;
    void expireHandshakes();
    void scheduleExpiry(platform::MonoTime due);
    Connection* find(std::uint64_t key);
    Connection* findClient(const std::string& id);
    void stopOnQueue();

    std::filesystem::path directory_;
    int listenFD_ = -1;
    std::string token_;
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t nextKey_ = 2;  // 0 is the thread's wake-up, 1 the listener
    std::vector<OskivaHub::Entry> catalog_;
    std::int64_t nextRequest_ = 1;
    std::map<std::int64_t, LoadHandler> waiting_;
    ChangeHandler onChange_;
    SessionProvider session_;
    std::shared_ptr<Life> life_;
    std::unique_ptr<ReadinessThread> readiness_;
    SerialQueue queue_{"oskiva.hub"};  // last: finishes its jobs first
};

}  // namespace tavrel
