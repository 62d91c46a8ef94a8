#include "Sources/HarrowdeskDiagnostics/Harness/ReportOutput.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace tavrel::app::Harness {

namespace {
std::mutex argumentsMutex;
Arguments& storedArguments() {
    static Arguments arguments;
    return arguments;
}
}  // namespace

std::string reportText(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    text += '\n';
    return text;
}

void emitReportLines(const std::vector<std::string>& lines, const Arguments& arguments, std::ostream& out,
                     std::ostream& err) {
    const std::string text = reportText(lines);
    const auto flag = std::ranges::find(arguments, std::string_view("--stats-out"));
    std::optional<std::size_t> position;
    if (flag != arguments.end()) position = static_cast<std::size_t>(flag - arguments.begin());
    if (auto path = statsOutPath(position, arguments)) {
        const std::filesystem::path target = expandTilde(*path);
        // A report goes only into a folder that is there: a mistyped path
        // must not leave new folders behind.
        std::error_code ec;
        const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        const Files::Status written = std::filesystem::is_directory(folder, ec)
                                          ? Files::writeAtomically(target, text)
                                          : std::unexpected("there is no folder " + folder.string());
        if (!written) {
            // The report is the whole point of the run: never lose it unseen.
            const std::string line =
                "stats-out: the report was not written to " + target.string() + " (" + written.error() + ")\n";
            err.write(line.data(), static_cast<std::streamsize>(line.size()));
            err.flush();
        }
        return;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

void emitReportLines(const std::vector<std::string>& lines) {
    emitReportLines(lines, processArguments(), std::cout, std::cerr);
}

std::optional<std::string> statsOutPath(std::optional<std::size_t> position, const Arguments& arguments) {
    if (!position || *position + 1 >= arguments.size()) return std::nullopt;
    return arguments[*position + 1];
}

void appendReportLine(const std::string& line, std::vector<std::string>& lines) { lines.push_back(line); }

std::string expandTilde(const std::string& path) {
    if (path == "~") return Places::home().string();
    if (path.starts_with("~/")) return (Places::home() / path.substr(2)).string();
    return path;
}

void setProcessArguments(Arguments arguments) {
    std::lock_guard lock(argumentsMutex);
    storedArguments() = std::move(arguments);
}

const Arguments& processArguments() {
    std::lock_guard lock(argumentsMutex);
    return storedArguments();
}

}  // namespace tavrel::app::Harness
