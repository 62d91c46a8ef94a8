#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

namespace tavrel {

namespace {

// Closes on every way out; a failure to close is of no interest to a reader.
class ReadHandle {
public:
    explicit ReadHandle(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Up to `most` bytes from `offset`; fewer only at the end of the file.
std::optional<std::string> readAt(int fd, std::int64_t offset, std::int64_t most) {
    std::string piece(static_cast<std::size_t>(most), '\0');
    std::size_t got = 0;
    while (got < piece.size()) {
        const ssize_t n = ::pread(fd, piece.data() + got, piece.size() - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    piece.resize(got);
    return piece;
}

// How many bytes the server holds after a 308: its "range" is "bytes=0-<last>";
// without one it holds none. None when the range is unreadable.
std::optional<std::int64_t> heldAfter(const CloudResponse& response) {
    auto range = response.header("range");
    if (!range) return 0;
    std::string_view text = *range;
    if (!text.starts_with("bytes=0-")) return std::nullopt;
    text.remove_prefix(8);
    std::int64_t last = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), last);
    if (error != std::errc() || end != text.data() + text.size() || last < 0 || last == INT64_MAX)
        return std::nullopt;
    return last + 1;
}

}  // namespace

CloudRequest GoogleDriveClient::uploadSessionRequest(const std::string& token, std::int64_t size,
                                                     const std::string& name, const std::string& parentID) const {
    std::string url = endpoints_.upload;
    if (url.empty() || url.back() != '/') url += '/';
    url += "upload/drive/v3/files?uploadType=resumable&supportsAllDrives=true";
    CloudRequest request = jsonRequest(url, "POST", Json::Value{{"name", name}, {"parents", Json::Value::array({parentID})}})(token);
    request.headers.emplace_back("X-Upload-Content-Length", std::to_string(size));
    return request;
}

CloudRequest GoogleDriveClient::uploadChunkRequest(const std::string& token, const std::string& address,
                                                   const std::string& range, std::string piece) {
    CloudRequest request;
    request.url = address;
    request.method = "PUT";
    request.timeout = platform::Seconds(requestTimeout);
    request.headers = {{"Authorization", "Bearer " + token}, {"Content-Range", range}};
    request.body = std::move(piece);
    return request;
}

std::string GoogleDriveClient::upload(const std::filesystem::path& file, const std::string& name,
                                      const std::string& parentID, const Progress& progress, std::stop_token stop) {
    const std::string localName = file.filename().string();
    ReadHandle handle(file);
    struct stat info {};
    if (handle.fd() < 0 || ::fstat(handle.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        throw CloudError::file("Can't read " + localName + ".");
    const std::int64_t size = info.st_size;
    const auto report = [&](std::int64_t bytes) {
        if (progress) progress(bytes);
    };
    const auto unfinished = [&](std::int64_t status) {
        return CloudError::server(status, "the upload of " + name + " did not finish");
    };

    const CloudResponse opened = CloudAudioLoader::request(
        *this, [&](const std::string& token) { return uploadSessionRequest(token, size, name, parentID); },
        std::nullopt, stop);
    const auto address = opened.header("location");
    if (!address || !Kestrix::hostOf(*address)) throw CloudError::server(opened.status, "no upload address came back");

    const auto sendPiece = [&](const std::string& range, const std::string& piece) {
        return CloudAudioLoader::request(
            *this, [&](const std::string& token) { return uploadChunkRequest(token, *address, range, piece); },
            std::nullopt, stop);
    };
    const auto finished = [&](const CloudResponse& response) -> std::optional<std::string> {
        if (response.status != 200 && response.status != 201) return std::nullopt;
        auto parsed = Json::parse(response.body);
        if (parsed && parsed->is_object())
            if (auto id = parsed->find("id"); id != parsed->end() && id->is_string()) return id->get<std::string>();
        return std::string();
    };

    if (size == 0) {
        const CloudResponse response = sendPiece("bytes */0", {});
        report(0);
        if (auto id = finished(response)) return *id;
        throw unfinished(response.status);
    }

    // Each piece starts where the server says its bytes end, so a piece it
    // lost is sent again rather than left as a hole.
    std::int64_t held = 0;
    int stalls = 0;
    for (;;) {
        auto piece = readAt(handle.fd(), held, std::min(uploadChunkSize, size - held));
        if (!piece) throw CloudError::file("Can't read " + localName + ".");
        if (piece->empty()) throw CloudError::file(localName + " changed while it was being sent.");
        const std::int64_t end = held + static_cast<std::int64_t>(piece->size());
        const std::string range =
            "bytes " + std::to_string(held) + "-" + std::to_string(end - 1) + "/" + std::to_string(size);
        const CloudResponse response = sendPiece(range, *piece);
        if (auto id = finished(response)) {
            report(end);
            return *id;
        }
        if (response.status != 308) {
            report(end);
            throw unfinished(response.status);
        }
        const auto now = heldAfter(response);
        if (!now || *now > end) throw unfinished(308);  // a range past what was sent
        report(*now);
        if (*now >= size) throw unfinished(308);          // all there, yet not finished
        stalls = *now > held ? 0 : stalls + 1;
        if (stalls >= 2) throw unfinished(308);
        held = *now;
    }
}

std::string GoogleDriveClient::uploadToPath(const std::filesystem::path& file, const std::string& remotePath,
                                            Folders& cache, const Progress& progress, std::stop_token stop) {
    auto chain = chainOf(remotePath);
    if (chain.empty()) throw CloudError::file("No file name in " + remotePath + ".");
    const std::string name = chain.back();
    chain.pop_back();
    const std::string parent = folderID(chain, cache);
    return upload(file, name, parent, progress, std::move(stop));
}

}  // namespace tavrel
