#include "QVXCore/Cloud/CloudHTTP.h"

#include <cmath>

#include "QVXCore/Support/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>

namespace tavrel {

namespace {

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string describe(CloudError::Case kind, std::int64_t status, const std::string& message) {
    switch (kind) {
    case CloudError::Case::signInFailed: return "Sign-in didn't finish: " + message;
    case CloudError::Case::server: return "The cloud said " + std::to_string(status) + ": " + message;
    case CloudError::Case::file: return message.empty() ? std::string("A file could not be used.") : message;
    case CloudError::Case::notConnected: break;
    }
    return "Not connected. Connect it in Settings \u203a cloud & phone.";
}

// A hidden file beside the destination; it takes the final name only by a
// rename, so a cut download never shows under that name.
std::filesystem::path hiddenTemporaryBeside(const std::filesystem::path& destination) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return destination.parent_path() / ("." + destination.filename().string() + ".download-" + suffix);
}

constexpr std::size_t errorBodyLimit = std::size_t(1) << 20;

}  // namespace

CloudError::CloudError(Case kind, std::int64_t status, std::string message)
    : case_(kind), status_(status), message_(std::move(message)), description_(describe(kind, status, message_)) {}

std::optional<std::string> CloudResponse::header(std::string_view lowerCasedName) const {
    auto found = headers.find(std::string(lowerCasedName));
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

std::map<std::string, std::string> lowerCasedHeaders(const Kestrix::Response& response) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : response.headers) out[lowerASCII(name)] = value;
    return out;
}

std::string CloudForm::percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string CloudForm::joined(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += percentEncoded(name) + "=" + percentEncoded(value);
    }
    return out;
}

std::string CloudForm::sortedBody(std::vector<std::pair<std::string, std::string>> pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return joined(pairs);
}

CloudResponse CurlCloudHTTP::send(const CloudRequest& request) {
    CloudRequest plain = request;
    plain.bodySink = nullptr;
    auto answer = transport_.send(plain);
    if (!answer) throw CloudTransportError(answer.error().description);
    return CloudResponse{answer->status, std::move(answer->body), lowerCasedHeaders(*answer)};
}

CloudResponse CurlCloudHTTP::download(const CloudRequest& request, const std::filesystem::path& destination) {
    const auto temporary = hiddenTemporaryBeside(destination);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw CloudTransportError("The download could not be stored beside " + destination.filename().string() + ".");
    std::uint64_t written = 0;
    CloudRequest streamed = request;
    streamed.bodySink = [&](std::string_view piece) {
        while (!piece.empty()) {
            const ssize_t n = ::write(fd, piece.data(), piece.size());
            if (n <= 0) return false;
            piece.remove_prefix(static_cast<std::size_t>(n));
            written += static_cast<std::uint64_t>(n);
        }
        return true;
    };
    auto answer = transport_.send(streamed);
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    std::error_code ignored;
    if (!answer) {
        std::filesystem::remove(temporary, ignored);
        throw CloudTransportError(answer.error().description);
    }
    CloudResponse response{answer->status, {}, lowerCasedHeaders(*answer)};
    if (response.status >= 200 && response.status <= 299) {
        // curl already refuses a body cut short of its Content-Length; this
        // also catches a declared length the body overran.
        if (auto length = response.header("content-length")) {
            std::uint64_t declared = 0;
            auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), declared);
            if (error != std::errc() || end != length->data() + length->size() || declared != written) {
                std::filesystem::remove(temporary, ignored);
                throw CloudTransportError("The download came with the wrong size.");
            }
        }
        if (!flushed) {
            std::filesystem::remove(temporary, ignored);
            throw CloudTransportError("The download could not be written to disk.");
        }
        // One rename: the old file stays until the new one takes its name.
        std::error_code moved;
        std::filesystem::rename(temporary, destination, moved);
        if (moved) {
            std::filesystem::remove(temporary, ignored);
            throw CloudTransportError("The download could not be put in place: " + moved.message() + ".");
        }
        return response;
    }
    response.body = Files::read(temporary, errorBodyLimit).value_or("");
    std::filesystem::remove(temporary, ignored);
    return response;
}

CloudResponse CloudHTTP::download(const CloudRequest& request, const std::filesystem::path& destination) {
    CloudResponse response = send(request);
    if (response.status < 200 || response.status > 299) return response;
    // Never over the old file in place: a failed write must leave it whole.
    if (auto written = Files::writeAtomically(destination, response.body); !written)
        throw CloudError::file("Can't write " + destination.filename().string() + ".");
    response.body.clear();
    return response;
}

namespace CloudAnswer {

std::string joinedURL(const std::string& base, std::string_view path) {
    std::string out = base;
    if (out.empty() || out.back() != '/') out += '/';
    out += path;
    return out;
}

std::optional<std::string> text(const Json::Value& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

double lifetime(const Json::Value& answer, double fallback) {
    auto found = answer.find("expires_in");
    if (found == answer.end() || !found->is_number()) return fallback;
    const double seconds = found->get<double>();
    // A nonsense lifetime would overflow the clock; treat it as absent.
    return std::isfinite(seconds) && std::abs(seconds) < 1e9 ? seconds : fallback;
}

platform::WallTime after(platform::WallTime now, double seconds) {
    return now + std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace CloudAnswer

}  // namespace tavrel
