#pragma once

#include "QVXCore/Naming/KestrixTransport.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The client of the remote question service. The assistant sends a batch of
// small named questions about one situation and gets numbers back. Nothing
// here keeps state between calls.
namespace tavrel::Kestrix {

// How the service is reached. The own key is a secret: never log it.
struct Access {
    struct OwnKey {
        std::string key;
        bool operator==(const OwnKey&) const = default;
    };
    struct Server {
        std::string url;
        std::optional<std::string> token;
        bool operator==(const Server&) const = default;
    };
    std::variant<OwnKey, Server> value;

    static Access ownKey(std::string key) { return {OwnKey{std::move(key)}}; }
    static Access server(std::string url, std::optional<std::string> token = std::nullopt) {
        return {Server{std::move(url), std::move(token)}};
    }
    bool operator==(const Access&) const = default;
};

struct Question {
    // Yes or no; answered with the probability of yes. `yes` and `no` say in
    // words what counts as each.
    struct Noul {
        Json::Value instructions;
        std::optional<std::string> yes;
        std::optional<std::string> no;
        bool operator==(const Noul&) const = default;
    };
    // One of the options (name, optional description), in order; names are
    // unique within one question.
    struct Choice {
        Json::Value instructions;
        std::vector<std::pair<std::string, std::optional<std::string>>> options;
        bool operator==(const Choice&) const = default;
    };
    // A place on the scale the levels describe.
    struct Score {
        Json::Value instructions;
        std::vector<std::string> levels;
        bool operator==(const Score&) const = default;
    };
    std::variant<Noul, Choice, Score> value;

    static Question noul(Json::Value instructions, std::optional<std::string> yes = std::nullopt,
                         std::optional<std::string> no = std::nullopt) {
        return {Noul{std::move(instructions), std::move(yes), std::move(no)}};
    }
    static Question choice(Json::Value instructions,
                           std::vector<std::pair<std::string, std::optional<std::string>>> options) {
        return {Choice{std::move(instructions), std::move(options)}};
    }
    static Question score(Json::Value instructions, std::vector<std::string> levels) {
        return {Score{std::move(instructions), std::move(levels)}};
    }
    bool operator==(const Question&) const = default;
};

using Questions = std::map<std::string, Question>;

struct Answer {
    struct Noul {
        double probability = 0;
        bool operator==(const Noul&) const = default;
    };
    struct Choice {
        std::string choice;
        std::map<std::string, double> probabilities;
        double confidence = 0;
        bool operator==(const Choice&) const = default;
    };
    struct Score {
        double score = 0;
        double confidence = 0;
        bool operator==(const Score&) const = default;
    };
    std::variant<Noul, Choice, Score> value;

    static Answer noul(double probability) { return {Noul{probability}}; }
    static Answer choice(std::string choice, std::map<std::string, double> probabilities, double confidence) {
        return {Choice{std::move(choice), std::move(probabilities), confidence}};
    }
    static Answer score(double score, double confidence) { return {Score{score, confidence}}; }

    const Noul* noulValue() const { return std::get_if<Noul>(&value); }
    const Choice* choiceValue() const { return std::get_if<Choice>(&value); }
    const Score* scoreValue() const { return std::get_if<Score>(&value); }
    bool operator==(const Answer&) const = default;
};

struct Reply {
    std::string model;                      // empty when the reply names none
    std::map<std::string, Answer> answers;  // only the answers that could be read
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;

    // What the ask cost: input tokens at 0.042 dollars a million; output
    // tokens are not priced.
    double dollars() const;
    bool operator==(const Reply&) const = default;
};

// Every way an ask can fail, each with the sentence the user is shown.
class Failure {
public:
    enum class Case { invalid, network, unavailable, noKey, badKey, busy, malformed, allowanceUsed, off };

    static Failure invalid(std::string message) { return {Case::invalid, std::move(message)}; }
    static Failure network(std::string message) { return {Case::network, std::move(message)}; }
    static Failure unavailable(std::string message) { return {Case::unavailable, std::move(message)}; }
    static Failure noKey() { return {Case::noKey}; }
    static Failure badKey() { return {Case::badKey}; }
    static Failure busy() { return {Case::busy}; }
    static Failure malformed() { return {Case::malformed}; }
    static Failure allowanceUsed() { return {Case::allowanceUsed}; }
    static Failure off() { return {Case::off}; }

    Case kind() const { return case_; }
    // The payload of invalid, network and unavailable; empty for the others.
    const std::string& message() const { return message_; }
    std::string description() const;
    bool operator==(const Failure&) const = default;

private:
    Failure(Case c, std::string message = {}) : case_(c), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

using Result = std::expected<Reply, Failure>;

// The settings that place the service: "kestrixHost" (host, optionally with
// ":port", of the service's own endpoint) and "kestrixRelayURL" (the maker's
// relay).
inline constexpr std::string_view hostSettingKey = "kestrixHost";
inline constexpr std::string_view relaySettingKey = "kestrixRelayURL";
inline constexpr std::string_view defaultHost = "api.kestrix.example";
inline constexpr std::string_view defaultRelayURL = "https://relay.harrowdesk.example";
// The keychain account the application keeps the user's own key under.
inline constexpr std::string_view keyAccount = "kestrix-api-key";

// The endpoint for a given host setting: "https://" + host + "/v1/mardune";
// the default host when the setting is absent, not text or not a plain host.
std::string endpointFor(const std::optional<Json::Value>& hostSetting);
// The service's own endpoint, made once per process from the setting.
const std::string& endpoint();
// The relay's URL from its setting (read on each call), else the default.
std::string relayURL();
// The model named in own-key requests.
inline constexpr std::string_view defaultModel = "jorv-latest";

// Whether the process runs the edition without the assistant: the
// information list's edition is "pro-tools", or the argument right after the
// first "--edition" is.
bool isProToolsEdition(const std::optional<std::string>& infoListEdition,
                       std::span<const std::string> arguments);
// The edition check for this process (its command line; this build has no
// information list), made once.
bool off();

// Requests. Both throw std::invalid_argument when the state or an
// instruction holds something JSON cannot carry (a non-finite number, binary
// data).
Request request(const Access& access, const Json::Value& state, const Questions& questions);
Request keyRequest(std::string_view key, const Json::Value& state, const Questions& questions,
                   std::string_view model);
Json::Value encodeQuestion(const Question& question);

// A JSON number as a double; none for every other value.
std::optional<double> number(const Json::Value& value);
// The message of an error body (see the service's error formats); none when
// the body has none.
std::optional<std::string> errorMessage(const Json::Value& body);
// Reads a 200 reply body. `asked` is the request's "questions" object when
// known: answers to questions that were not asked, of another type than
// asked, or choosing an option that was not offered are dropped. None when
// the body cannot be read at all (malformed).
std::optional<Reply> decodeReply(std::string_view body, const Json::Value* asked = nullptr);

// Sends on the calling thread, with retries paused on the injected clock.
Result askNow(const Request& request, Transport& transport, bool off);
// Sends on a background thread; the future holds the outcome.
std::future<Result> ask(Request request, std::shared_ptr<Transport> transport = sharedTransport(),
                        bool off = Kestrix::off());
// Sends on a background thread and hands the outcome to `completion` on the
// main queue.
void ask(Request request, std::function<void(Result)> completion,
         std::shared_ptr<Transport> transport = sharedTransport(), bool off = Kestrix::off());

}  // namespace tavrel::Kestrix
