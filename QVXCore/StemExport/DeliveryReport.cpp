#include "QVXCore/StemExport/DeliveryReport.h"

#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::DeliveryReport {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view warningPrefix = "Warning — ";

std::string withoutWarningPrefix(std::string_view line) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t found = line.find(warningPrefix, at);
        out.append(line.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
        if (found == std::string_view::npos) return out;
        at = found + warningPrefix.size();
    }
}

// Appends at the end of an existing report. One that is there but cannot
// be opened is let be rather than replaced by a fragment of itself.
void appendToExisting(const fs::path& path, std::string_view bytes) {
    // Non-blocking, so a pipe under the report's name cannot hold the run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const char* at = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, at, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            at += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    (void)::close(fd);
}

void writeSection(const fs::path& folder, std::string_view title, std::string_view body) {
    const fs::path path = DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, folder);
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    std::string text = exists ? std::string("\n") : fmt::format("# Delivery — {}\n\n", title);
    text += body;
    if (exists) {
        appendToExisting(path, text);
        return;
    }
    // A new report takes its name whole, and only while the name is free.
    (void)Files::writeNoReplace(path, text);
}

}  // namespace

void appendAsks(const std::vector<StemCheck>& checks, DeliveryTarget target, const fs::path& folder,
                std::string_view title) {
    if (checks.empty()) return;
    std::string body = fmt::format("## What {} ask for\n\n| | Check | Detail |\n|---|---|---|\n",
                                   Text::lowercased(target.receivers()));
    for (const StemCheck& check : checks) body += fmt::format("| {} | {} | {} |\n", check.mark(), check.name, check.detail);
    writeSection(folder, title, body);
}

void appendSection(std::string_view heading, const std::vector<std::string>& lines, const fs::path& folder,
                   std::string_view title) {
    if (lines.empty()) return;
    std::string body = fmt::format("## {}\n\n", heading);
    for (const std::string& line : lines) body += fmt::format("- {}\n", line);
    writeSection(folder, title, body);
}

void appendWarnings(const std::vector<std::string>& warnings, const fs::path& folder, std::string_view title) {
    if (warnings.empty()) return;
    std::string body = "## Warnings\n\nThe delivery went ahead; listen to these first.\n\n";
    for (const std::string& warning : warnings) body += fmt::format("- ⚠️ {}\n", withoutWarningPrefix(warning));
    writeSection(folder, title, body);
}

}  // namespace tavrel::DeliveryReport
