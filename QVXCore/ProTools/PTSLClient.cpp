#include "QVXCore/ProTools/PTSLClient.h"

#include "QVXCore/Support/FileDescriptor.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Export/DriveStop.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace tavrel {
namespace {

using platform::Seconds;

std::mutex waitCheckMutex;
PTSLClient::WaitCheck installedWaitCheck;

std::optional<std::string> askWaitCheck() {
    PTSLClient::WaitCheck check;
    {
        std::lock_guard lock(waitCheckMutex);
        check = installedWaitCheck;
    }
    if (!check) return std::nullopt;
    return check();
}

std::string first200(std::string_view text) {
    // Cut by characters, not bytes, so no UTF-8 sequence is split.
    std::size_t chars = 0, i = 0;
    while (i < text.size() && chars < 200) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        i = std::min(text.size(), i + len);
        ++chars;
    }
    return std::string(text.substr(0, i));
}

std::optional<long long> decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string jsonText(const Json::Value& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return fmt::format("{}", value.get<long long>());
    return Json::dump(value);
}

bool writeAll(int fd, PTSLWire::ByteView bytes, int& error) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// MARK: Failure

PTSLClient::Failure PTSLClient::Failure::unsupported(PTSLCommand command, int version) {
    Failure f;
    f.kind = Kind::unsupported;
    f.command = command;
    f.version = version;
    return f;
}

PTSLClient::Failure PTSLClient::Failure::tooOld(int release) {
    Failure f;
    f.kind = Kind::tooOld;
    f.version = release;
    return f;
}

PTSLClient::Failure PTSLClient::Failure::commandError(std::string type, std::string message) {
    Failure f;
    f.kind = Kind::command;
    f.type = std::move(type);
    f.text = std::move(message);
    return f;
}

PTSLClient::Failure PTSLClient::Failure::busy(PTSLCommand command) {
    Failure f;
    f.kind = Kind::busy;
    f.command = command;
    return f;
}

PTSLClient::Failure PTSLClient::Failure::wire(std::string text) {
    Failure f;
    f.kind = Kind::wire;
    f.text = std::move(text);
    return f;
}

PTSLClient::Failure PTSLClient::Failure::notRunning() { return Failure{}; }

PTSLClient::Failure PTSLClient::Failure::local(std::string sentence) {
    Failure f;
    f.kind = Kind::local;
    f.text = std::move(sentence);
    return f;
}

std::string PTSLClient::Failure::description() const {
    switch (kind) {
    case Kind::unsupported: {
        std::string out = fmt::format("{} needs Pro Tools {} or newer", command->name(),
                                      releaseText(command->minimumRelease()));
        if (version >= 1) out += fmt::format(" (this is {})", releaseText(version));
        return out + ".";
    }
    case Kind::tooOld:
        return fmt::format("Tavrel needs Pro Tools {} or newer (this is {}).", releaseText(minimumRelease),
                           releaseText(version));
    case Kind::command: return type + ": " + text;
    case Kind::busy:
        return fmt::format("Pro Tools was still busy with something else when {} was asked.", command->name());
    case Kind::wire: return "Pro Tools' scripting server: " + text;
    case Kind::notRunning: return "Pro Tools is not running, or its scripting server is not answering.";
    case Kind::local: return text;
    }
    return {};
}

// MARK: Releases

std::optional<int> PTSLClient::releaseNumber(std::optional<std::string_view> versionText) {
    if (!versionText) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view rest = *versionText;
    while (true) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) pieces.push_back(piece);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (pieces.empty()) return std::nullopt;
    const auto first = decimal(pieces[0]);
    if (!first) return std::nullopt;
    long long year;
    if (*first >= 2000 && *first <= 2099) year = *first;
    else if (*first >= 18 && *first <= 99) year = 2000 + *first;
    else return std::nullopt;
    long long month = 0;
    if (pieces.size() > 1) {
        if (const auto m = decimal(pieces[1])) month = *m;
    }
    if (month < 0 || month > 12) return std::nullopt;
    return static_cast<int>(year * 100 + month);
}

std::string PTSLClient::releaseText(int release) {
    const int year = release / 100, month = release % 100;
    return month != 0 ? fmt::format("{}.{}", year, month) : fmt::format("{}", year);
}

std::optional<int> PTSLClient::runningRelease() {
    for (const auto& app : platform::workspace().runningApplications()) {
        if (app.bundleIdentifier != "com.avid.ProTools") continue;
        if (!app.bundlePath || !app.version) return std::nullopt;
        return releaseNumber(*app.version);
    }
    return std::nullopt;
}

// MARK: Process-wide state

void PTSLClient::setWaitCheck(WaitCheck check) {
    std::lock_guard lock(waitCheckMutex);
    installedWaitCheck = std::move(check);
}

void PTSLClient::clearWaitCheck() { setWaitCheck(nullptr); }

PTSLClient::WaitCheck PTSLClient::swapWaitCheck(WaitCheck check) {
    std::lock_guard lock(waitCheckMutex);
    return std::exchange(installedWaitCheck, std::move(check));
}

std::timed_mutex& PTSLClient::sessionLock() {
    static std::timed_mutex lock;
    return lock;
}

void PTSLClient::resetForTests() { clearWaitCheck(); }

// MARK: Client

PTSLClient::PTSLClient(std::string host_, std::uint16_t port_) : host(std::move(host_)), port(port_) {}

bool PTSLClient::passesGate(PTSLCommand command) const {
    return serverVersion > 0 && release.value_or(minimumRelease) >= command.minimumRelease();
}

PTSLClient::Result<PTSLWire::Response> PTSLClient::exchange(int64_t commandId, std::string_view bodyJson,
                                                            double timeLimit) {
    return exchange(commandId, bodyJson, timeLimit, platform::clock().deadlineAfter(Seconds(timeLimit)));
}

PTSLClient::Result<PTSLWire::Response> PTSLClient::exchange(int64_t commandId, std::string_view bodyJson,
                                                            double timeLimit, platform::MonoTime deadline) {
    auto& clock = platform::clock();
    const auto noAnswer = [&] {
        return std::unexpected(
            Failure::wire(fmt::format("no answer in {} s", static_cast<long long>(std::trunc(timeLimit)))));
    };

    // A render may hold the lock for minutes; other callers give up at their
    // own deadline instead of queueing behind it. The wait counts against the
    // same deadline as the answer, so a call never lasts longer than its limit.
    std::unique_lock lock(sessionLock(), std::defer_lock);
    while (!lock.try_lock()) {
        if (clock.monotonicNow() >= deadline) {
            if (const auto command = PTSLCommand::fromRawValue(commandId)) return std::unexpected(Failure::busy(*command));
            return std::unexpected(Failure::wire("another scripting call is still running"));
        }
        if (auto sentence = askWaitCheck()) return std::unexpected(Failure::wire(std::move(*sentence)));
        if (DriveStop::pressedAt()) return std::unexpected(Failure::wire(std::string(DriveStop::message)));
        clock.sleep(Seconds(0.05));
    }
    if (clock.monotonicNow() >= deadline) return noAnswer();

    const PTSLWire::Bytes message =
        PTSLWire::requestMessage(commandId, PTSLWire::requestVersion, sessionID, bodyJson);

    const FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return std::unexpected(Failure::notRunning());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return std::unexpected(Failure::notRunning());
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::unexpected(Failure::notRunning());

#ifdef SO_NOSIGPIPE
    const int one = 1;
    ::setsockopt(socket.get(), SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif

    int error = 0;
    const PTSLWire::Bytes request =
        PTSLWire::request(PTSLWire::path, fmt::format("{}:{}", host, port), message);
    if (!writeAll(socket.get(), request, error)) return std::unexpected(Failure::wire(fmt::format("write failed ({})", error)));

    // Esc pressed while this exchange is under way ends it on the next pass.
    // A press from before it began belongs to the run that called it, which
    // may be putting track states back: such a call gives way only once it
    // has waited a while, so the quick answers it needs still arrive.
    const auto started = clock.now();
    const auto sent = clock.monotonicNow();
    const int sliceMs = static_cast<int>(std::lround(std::clamp(receivePoll, 0.001, 1.0) * 1000));
    double emptySlices = 0;  // seconds spent in receives that brought nothing
    const auto hasWaited = [&] {
        const double elapsed = Seconds(clock.monotonicNow() - sent).count();
        return std::max(elapsed, emptySlices) >= answerGrace;
    };

    PTSLWire::Reader reader;
    std::vector<std::uint8_t> buffer(65'536);
    while (true) {
        // Every pass, whether or not the peer is sending: a server that
        // keeps the connection busy (pings, a slow trickle) must not hold
        // the call past Esc, the wait check or the deadline.
        if (clock.monotonicNow() >= deadline) return noAnswer();
        if (auto sentence = askWaitCheck()) return std::unexpected(Failure::wire(std::move(*sentence)));
        if (const auto pressed = DriveStop::pressedAt(); pressed && (*pressed > started || hasWaited()))
            return std::unexpected(Failure::wire(std::string(DriveStop::message)));

        pollfd watched{socket.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, sliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Failure::wire(fmt::format("read failed ({})", errno)));
        }
        if (ready == 0) {
            emptySlices += sliceMs / 1000.0;
            continue;
        }
        const ssize_t n = ::recv(socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return std::unexpected(Failure::wire(fmt::format("read failed ({})", errno)));
        }
        const PTSLWire::Bytes reply = reader.feed(PTSLWire::ByteView(buffer.data(), static_cast<std::size_t>(n)));
        if (!reply.empty() && !writeAll(socket.get(), reply, error))
            return std::unexpected(Failure::wire(fmt::format("write failed ({})", error)));
        if (reader.ended) break;
    }

    if (reader.failure) return std::unexpected(Failure::wire(*reader.failure));
    const auto payload = PTSLWire::grpcPayload(reader.data);
    if (!payload) return std::unexpected(Failure::wire("the call ended without an answer"));
    auto response = PTSLWire::Response::decode(*payload);
    if (!response) return std::unexpected(Failure::wire("an answer that could not be read"));
    return *response;
}

PTSLClient::Result<Json::Value> PTSLClient::call(PTSLCommand command, const Json::Value& body,
                                                 std::optional<double> timeLimit) {
    if (!passesGate(command)) return std::unexpected(Failure::unsupported(command, release.value_or(0)));

    const double limit = command.timeout(timeLimit);
    const std::string bodyText = body.is_null() || (body.is_object() && body.empty()) ? std::string() : Json::dump(body);
    auto& clock = platform::clock();
    const auto start = clock.monotonicNow();
    const double exchangeLimit = std::max(limit, 20.0);
    // One deadline for the whole call: waiting for the lock, the answer and
    // every busy re-send all count against it.
    const auto deadline = clock.deadlineAfter(Seconds(exchangeLimit));

    while (true) {
        auto response = exchange(command.rawValue(), bodyText, exchangeLimit, deadline);
        if (!response) return std::unexpected(response.error());

        if (auto answered = answer(*response)) return std::move(*answered);
        const Seconds elapsed = clock.monotonicNow() - start;
        if (!command.resends() || elapsed.count() >= limit) return std::unexpected(Failure::busy(command));
        clock.sleep(Seconds(0.3));
    }
}

std::optional<PTSLClient::Result<Json::Value>> PTSLClient::answer(const PTSLWire::Response& response) {
    if (response.status == 3) {
        auto parsed = Json::parse(response.body);
        if (parsed && parsed->is_object()) return std::move(*parsed);
        return Json::Value::object();
    }
    if (response.status == 4) {
        std::string type = "error";
        std::string message = first200(response.error);
        const auto parsed = Json::parse(response.error);
        if (parsed && parsed->is_object()) {
            const auto errors = parsed->find("errors");
            if (errors != parsed->end() && errors->is_array() && !errors->empty() && errors->front().is_object()) {
                const Json::Value& first = errors->front();
                if (const auto t = first.find("command_error_type"); t != first.end()) type = jsonText(*t);
                if (const auto m = first.find("command_error_message"); m != first.end()) message = jsonText(*m);
            }
        }
        return std::unexpected(Failure::commandError(std::move(type), std::move(message)));
    }
    return std::nullopt;
}

PTSLClient::Result<void> PTSLClient::registerConnection(std::string_view companyName,
                                                        std::string_view applicationName) {
    auto ready = exchange(PTSLCommand::hostReadyCheck, "", 20.0);
    if (!ready) return std::unexpected(ready.error());
    if (ready->status != 3) return std::unexpected(Failure::notRunning());

    if (!release) release = runningRelease();
    if (release && *release < minimumRelease) return std::unexpected(Failure::tooOld(*release));

    Json::Value body = Json::Value::object();
    body["company_name"] = std::string(companyName);
    body["application_name"] = std::string(applicationName);
    auto registered = exchange(PTSLCommand::registerConnection, Json::dump(body), 20.0);
    if (!registered) return std::unexpected(registered.error());
    std::optional<std::string> session;
    if (registered->status == 3) {
        if (const auto parsed = Json::parse(registered->body); parsed && parsed->is_object())
            if (const auto it = parsed->find("session_id"); it != parsed->end() && it->is_string())
                session = it->get<std::string>();
    }
    if (!session) return std::unexpected(Failure::wire("registering failed: " + first200(registered->error)));
    sessionID = *session;

    auto version = exchange(PTSLCommand::getPTSLVersion, "", 20.0);
    if (!version) return std::unexpected(version.error());
    serverVersion = static_cast<int>(version->version);
    if (const auto parsed = Json::parse(version->body); parsed && parsed->is_object())
        if (const auto it = parsed->find("version"); it != parsed->end() && it->is_number_integer())
            serverVersion = it->get<int>();
    return {};
}

}  // namespace tavrel
