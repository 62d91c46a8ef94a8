#pragma once

#include "QVXCore/ProTools/PTSLCommand.h"
#include "QVXCore/ProTools/PTSLWire.h"
#include "QVXCore/Support/Json.h"
#include "Platform/System/Clock.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The one way into the Pro Tools scripting service: one fresh TCP
// connection per exchange, one exchange at a time in the whole process.
class PTSLClient {
public:
    static constexpr int minimumRelease = 202303;

    struct Failure {
        enum class Kind { unsupported, tooOld, command, busy, wire, notRunning, local };
        Kind kind = Kind::notRunning;
        std::optional<PTSLCommand> command;  // unsupported, busy
        int version = 0;                     // unsupported: the release or 0; tooOld: the release
        std::string type;                    // command
        std::string text;                    // command: the message; wire: how it failed; local: the sentence

        static Failure unsupported(PTSLCommand command, int version);
        static Failure tooOld(int release);
        static Failure commandError(std::string type, std::string message);
        static Failure busy(PTSLCommand command);
        static Failure wire(std::string text);
        static Failure notRunning();
        // A failure on this machine (files, audio), not of Pro Tools: shown as it is.
        static Failure local(std::string sentence);

        // The finished sentence shown to the user.
        std::string description() const;
        bool operator==(const Failure&) const = default;
    };

    template <class T>
    using Result = std::expected<T, Failure>;

    // Consulted on every pass while an answer is awaited; a sentence
    // ends the call. Must not call the client (the lock is not re-entrant).
    using WaitCheck = std::function<std::optional<std::string>()>;

    PTSLClient(std::string host = "127.0.0.1", std::uint16_t port = 31416);

    std::string host;
    std::uint16_t port;
    std::string sessionID;
    int serverVersion = 0;
    std::optional<int> release;
    // How long one receive waits before the client looks at the deadline,
    // Esc and the wait check again.
    double receivePoll = 0.05;
    // How long a call made after Esc was pressed may wait for its answer
    // before that press ends it too.
    double answerGrace = 1.0;

    Result<void> registerConnection(std::string_view companyName, std::string_view applicationName);
    // `body` is a JSON object; the answer body is always an object.
    Result<Json::Value> call(PTSLCommand command, const Json::Value& body = Json::Value::object(),
                             std::optional<double> timeLimit = std::nullopt);
    Result<PTSLWire::Response> exchange(int64_t commandId, std::string_view bodyJson, double timeLimit);
    // The same, ending at `deadline` (lock wait included); `timeLimit` only
    // names the limit in the failure.
    Result<PTSLWire::Response> exchange(int64_t commandId, std::string_view bodyJson, double timeLimit,
                                        platform::MonoTime deadline);

    // What a call makes of an answer: the body object of a completed command
    // (an empty object when the body is not one), the command error of a
    // failed one; none for any other status, which the call asks again.
    static std::optional<Result<Json::Value>> answer(const PTSLWire::Response& response);

    static std::optional<int> runningRelease();
    static std::optional<int> releaseNumber(std::optional<std::string_view> versionText);
    static std::string releaseText(int release);

    static void setWaitCheck(WaitCheck check);
    static void clearWaitCheck();
    // Installs `check` and gives the one it replaces, so a caller can put it back.
    static WaitCheck swapWaitCheck(WaitCheck check);
    // Held for every exchange. Waiting for it is bounded by the exchange's
    // limit, so a long bounce cannot hold other callers for its whole length.
    static std::timed_mutex& sessionLock();
    // Clears the wait check; tests only.
    static void resetForTests();

private:
    bool passesGate(PTSLCommand command) const;
};

}  // namespace tavrel
