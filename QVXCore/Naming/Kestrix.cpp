#include "QVXCore/Naming/Kestrix.h"

#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace tavrel::Kestrix {

namespace {

// JSON cannot carry NaN or infinities (nlohmann would quietly write null),
// nor binary data: refuse them rather than send something else.
void requireWritable(const Json::Value& value) {
    switch (value.type()) {
    case Json::Value::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            throw std::invalid_argument("a number that is not finite cannot be written as JSON");
        break;
    case Json::Value::value_t::binary:
        throw std::invalid_argument("binary data cannot be written as JSON");
    case Json::Value::value_t::discarded:
        throw std::invalid_argument("a discarded value cannot be written as JSON");
    case Json::Value::value_t::object:
    case Json::Value::value_t::array:
        for (const auto& member : value) requireWritable(member);
        break;
    default:
        break;
    }
}

Json::Value encodeQuestions(const Questions& questions) {
    Json::Value out = Json::Value::object();
    for (const auto& [key, question] : questions) out[key] = encodeQuestion(question);
    return out;
}

// Objects are kept sorted by key at every level, so the dump is the sorted
// form the service expects.
std::string writeBody(const Json::Value& body) {
    requireWritable(body);
    return Json::dump(body);
}

bool isProbability(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

// A token count: a whole, non-negative number; anything else counts as 0.
int64_t tokenCount(const Json::Value& usage, const char* key) {
    auto it = usage.find(key);
    if (it == usage.end()) return 0;
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        return v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(v) : 0;
    }
    if (it->is_number_integer()) return std::max<int64_t>(0, it->get<int64_t>());
    if (it->is_number_float()) {
        double v = it->get<double>();
        if (std::isfinite(v) && v >= 0 && v == std::floor(v) && v < 9.2e18) return static_cast<int64_t>(v);
    }
    return 0;
}

// The confidence of an answer: 0 when absent (or not a number), none when it
// is a number outside 0...1, which makes the whole answer untrustworthy.
std::optional<double> confidenceOf(const Json::Value& answer) {
    auto it = answer.find("confidence");
    if (it == answer.end()) return 0.0;
    auto value = number(*it);
    if (!value) return 0.0;
    if (!isProbability(*value)) return std::nullopt;
    return value;
}

std::optional<Answer> decodeAnswer(const Json::Value& object, const Json::Value* askedQuestion) {
    auto type = Json::get<std::string>(object, "type");
    if (!type) return std::nullopt;
    const Json::Value* criteria = nullptr;
    if (askedQuestion) {
        if (Json::get<std::string>(*askedQuestion, "type") != *type) return std::nullopt;
        auto it = askedQuestion->find("criteria");
        if (it != askedQuestion->end() && it->is_object()) criteria = &*it;
    }

    if (*type == "noul") {
        auto it = object.find("noul");
        if (it == object.end()) return std::nullopt;
        auto p = number(*it);
        if (!p || !isProbability(*p)) return std::nullopt;
        return Answer::noul(*p);
    }
    if (*type == "choice") {
        auto chosen = Json::get<std::string>(object, "choice");
        if (!chosen) return std::nullopt;
        if (askedQuestion && (!criteria || !criteria->contains(*chosen))) return std::nullopt;
        std::map<std::string, double> probabilities;
        if (auto it = object.find("probabilities"); it != object.end() && it->is_object()) {
            for (const auto& [name, value] : it->items()) {
                auto p = number(value);
                if (!p || !isProbability(*p)) continue;
                if (askedQuestion && !criteria->contains(name)) continue;
                probabilities.emplace(name, *p);
            }
        }
        auto confidence = confidenceOf(object);
        if (!confidence) return std::nullopt;
        return Answer::choice(std::move(*chosen), std::move(probabilities), *confidence);
    }
    if (*type == "score") {
        auto it = object.find("score");
        if (it == object.end()) return std::nullopt;
        auto s = number(*it);
        if (!s || !std::isfinite(*s)) return std::nullopt;
        auto confidence = confidenceOf(object);
        if (!confidence) return std::nullopt;
        return Answer::score(*s, *confidence);
    }
    return std::nullopt;
}

std::optional<Reply> decodeReplyObject(const Json::Value& body, const Json::Value* asked) {
    if (!body.is_object()) return std::nullopt;
    auto answers = body.find("answers");
    if (answers == body.end() || !answers->is_object()) return std::nullopt;
    for (const auto& value : *answers)
        if (!value.is_object()) return std::nullopt;

    Reply reply;
    for (const auto& [key, object] : answers->items()) {
        const Json::Value* askedQuestion = nullptr;
        if (asked) {
            auto it = asked->find(key);
            if (it == asked->end() || !it->is_object()) continue;  // never asked
            askedQuestion = &*it;
        }
        if (auto answer = decodeAnswer(object, askedQuestion)) reply.answers.emplace(key, std::move(*answer));
    }
    reply.model = Json::get<std::string>(body, "model").value_or("");
    if (auto usage = body.find("usage"); usage != body.end() && usage->is_object()) {
        reply.inputTokens = tokenCount(*usage, "input_tokens");
        reply.outputTokens = tokenCount(*usage, "output_tokens");
    }
    return reply;
}

// An empty or blank message would leave the user a sentence with nothing in
// it, so it counts as none.
std::optional<std::string> usableMessage(const std::optional<Json::Value>& body) {
    if (!body) return std::nullopt;
    auto message = errorMessage(*body);
    if (!message || Text::trimmed(*message).empty()) return std::nullopt;
    return message;
}

std::vector<std::string> processArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// A few queues so that several asks can be under way at once without a
// thread per ask. Made after the clock and the endpoint, so it is torn down
// (finishing its jobs) before them at exit.
class Workers {
public:
    static Workers& shared() {
        static Workers instance;
        return instance;
    }
    void run(std::function<void()> job) { queues_[next_++ % queues_.size()]->async(std::move(job)); }

private:
    Workers() {
        (void)platform::clock();
        (void)endpoint();
        for (std::size_t i = 0; i < queues_.size(); ++i)
            queues_[i] = std::make_unique<SerialQueue>("qvx.kestrix." + std::to_string(i + 1));
    }
    std::array<std::unique_ptr<SerialQueue>, 4> queues_;
    std::atomic<std::size_t> next_{0};
};

}  // namespace

double Reply::dollars() const { return static_cast<double>(inputTokens) * 0.042 / 1'000'000.0; }

std::string Failure::description() const {
    switch (case_) {
    case Case::invalid: return "Kestrix could not read the question: " + message_;
    case Case::network: return "Could not reach Kestrix: " + message_;
    case Case::unavailable: return message_;
    case Case::noKey: return "ORVI has no Kestrix key on this Mac.";
    case Case::badKey: return "Kestrix did not accept the key.";
    case Case::busy: return "Jorv is busy right now \u2014 try again in a moment.";
    case Case::malformed: return "Kestrix's answer could not be read.";
    case Case::allowanceUsed: return "This month's ORVI allowance is used up.";
    case Case::off: return "Not in this edition.";
    }
    return {};
}

std::string endpointFor(const std::optional<Json::Value>& hostSetting) {
    static const Text::Regex plainHost("[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?");
    std::string host(defaultHost);
    if (hostSetting && hostSetting->is_string()) {
        const auto& text = hostSetting->get_ref<const std::string&>();
        if (plainHost.fullMatch(text)) host = text;
    }
    return "https://" + host + "/v1/mardune";
}

const std::string& endpoint() {
    static const std::string value = endpointFor(settingValue(std::string(hostSettingKey)));
    return value;
}

std::string relayURL() {
    auto setting = settingValue(std::string(relaySettingKey));
    if (setting && setting->is_string()) {
        const auto& text = setting->get_ref<const std::string&>();
        if (isAllowedAddress(text)) return text;
    }
    return std::string(defaultRelayURL);
}

bool isProToolsEdition(const std::optional<std::string>& infoListEdition, std::span<const std::string> arguments) {
    if (infoListEdition == "pro-tools") return true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--edition") return i + 1 < arguments.size() && arguments[i + 1] == "pro-tools";
    }
    return false;
}

bool off() {
    static const bool value = isProToolsEdition(std::nullopt, processArguments());
    return value;
}

Json::Value encodeQuestion(const Question& question) {
    Json::Value out = Json::Value::object();
    if (auto* q = std::get_if<Question::Noul>(&question.value)) {
        out["type"] = "noul";
        out["instructions"] = q->instructions;
        if (q->yes || q->no) out["criteria"] = {{"true", q->yes.value_or("yes")}, {"false", q->no.value_or("no")}};
    } else if (auto* q = std::get_if<Question::Choice>(&question.value)) {
        out["type"] = "choice";
        out["instructions"] = q->instructions;
        Json::Value criteria = Json::Value::object();
        for (const auto& [name, description] : q->options)
            criteria[name] = description ? Json::Value(*description) : Json::Value(nullptr);
        out["criteria"] = std::move(criteria);
    } else if (auto* q = std::get_if<Question::Score>(&question.value)) {
        out["type"] = "score";
        out["instructions"] = q->instructions;
        out["criteria"] = q->levels;
    }
    return out;
}

Request keyRequest(std::string_view key, const Json::Value& state, const Questions& questions,
                   std::string_view model) {
    Request request;
    request.url = endpoint();
    request.headers = {{"Authorization", "Bearer " + std::string(key)}, {"Content-Type", "application/json"}};
    request.body = writeBody({{"state", state}, {"model", std::string(model)}, {"questions", encodeQuestions(questions)}});
    return request;
}

Request request(const Access& access, const Json::Value& state, const Questions& questions) {
    if (auto* own = std::get_if<Access::OwnKey>(&access.value))
        return keyRequest(own->key, state, questions, defaultModel);
    const auto& server = std::get<Access::Server>(access.value);
    Request request;
    // An address that does not parse is kept as written; ask refuses it.
    request.url = appendingPathComponent(server.url, "v1/orvi")
                      .value_or(server.url + (server.url.ends_with('/') ? "" : "/") + "v1/orvi");
    request.headers = {{"Content-Type", "application/json"}};
    Json::Value body = {{"state", state}, {"questions", encodeQuestions(questions)}};
    if (server.token) body["token"] = *server.token;
    request.body = writeBody(body);
    return request;
}

std::optional<double> number(const Json::Value& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<std::string> errorMessage(const Json::Value& body) {
    if (!body.is_object()) return std::nullopt;
    if (auto detail = body.find("detail"); detail != body.end()) {
        if (detail->is_string()) return detail->get<std::string>();
        if (detail->is_array() &&
            std::all_of(detail->begin(), detail->end(), [](const Json::Value& v) { return v.is_object(); })) {
            std::string joined;
            bool first = true;
            for (const auto& item : *detail) {
                auto msg = Json::get<std::string>(item, "msg");
                if (!msg) continue;
                if (!first) joined += "; ";
                joined += *msg;
                first = false;
            }
            return joined;
        }
    }
    if (auto error = body.find("error"); error != body.end()) {
        if (error->is_string()) return error->get<std::string>();
        if (error->is_object()) return Json::get<std::string>(*error, "message");
    }
    return std::nullopt;
}

std::optional<Reply> decodeReply(std::string_view body, const Json::Value* asked) {
    auto parsed = Json::parse(body);
    if (!parsed) return std::nullopt;
    return decodeReplyObject(*parsed, asked && asked->is_object() ? asked : nullptr);
}

Result askNow(const Request& request, Transport& transport, bool off) {
    if (off) return std::unexpected(Failure::off());
    if (!hostOf(request.url)) return std::unexpected(Failure::network("the address could not be read."));
    if (!isAllowedAddress(request.url))
        return std::unexpected(Failure::network("the address is not a secure (https) address."));

    const bool direct = hostOf(request.url) == hostOf(endpoint());
    // What was asked, so answers to anything else can be dropped.
    std::optional<Json::Value> sentBody = Json::parse(request.body);
    const Json::Value* asked = nullptr;
    if (sentBody && sentBody->is_object())
        if (auto it = sentBody->find("questions"); it != sentBody->end() && it->is_object()) asked = &*it;

    for (int attempt = 0;; ++attempt) {
        auto sent = transport.send(request);
        if (!sent) {
            if (sent.error().kind == TransportError::Kind::tooLarge) return std::unexpected(Failure::malformed());
            return std::unexpected(Failure::network(sent.error().description));
        }
        const int status = sent->status;
        std::optional<Json::Value> body;
        if (sent->body.size() <= maxReplyBytes) body = Json::parse(sent->body);
        if (body && !body->is_object()) body.reset();

        if (status == 200) {
            if (!body) return std::unexpected(Failure::malformed());
            auto reply = decodeReplyObject(*body, asked);
            if (!reply) return std::unexpected(Failure::malformed());
            return std::move(*reply);
        }
        const auto message = usableMessage(body);
        const auto invalid = [&] { return Failure::invalid(message.value_or("HTTP " + std::to_string(status))); };
        if (status == 400 || status == 422) return std::unexpected(invalid());
        if ((status == 401 || status == 403) && direct) return std::unexpected(Failure::badKey());
        if (status == 402) return std::unexpected(direct ? invalid() : Failure::allowanceUsed());
        if (status == 429 || (status >= 500 && status <= 599)) {
            if (attempt < 2) {
                platform::clock().sleep(platform::Seconds(std::pow(2.0, attempt + 1) * 0.25));
                continue;
            }
            if (!direct && status == 503)
                return std::unexpected(Failure::unavailable(message.value_or("ORVI is unavailable right now.")));
            return std::unexpected(Failure::busy());
        }
        return std::unexpected(invalid());
    }
}

std::future<Result> ask(Request request, std::shared_ptr<Transport> transport, bool off) {
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    Workers::shared().run([promise, request = std::move(request), transport = std::move(transport), off] {
        try {
            promise->set_value(askNow(request, *transport, off));
        } catch (const std::exception& error) {
            promise->set_value(std::unexpected(Failure::network(error.what())));
        } catch (...) {
            promise->set_value(std::unexpected(Failure::network("the request could not be sent.")));
        }
    });
    return future;
}

void ask(Request request, std::function<void(Result)> completion, std::shared_ptr<Transport> transport, bool off) {
    Workers::shared().run([completion = std::move(completion), request = std::move(request),
                           transport = std::move(transport), off]() mutable {
        Result result = std::unexpected(Failure::network("the request could not be sent."));
        try {
            result = askNow(request, *transport, off);
        } catch (const std::exception& error) {
            result = std::unexpected(Failure::network(error.what()));
        } catch (...) {
        }
        MainQueue::post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    });
}

}  // namespace tavrel::Kestrix
