// What the delivery reports take from outside. The first byte picks:
//   f  a stored report row (JSON), drawn as a card of the HTML report
//   t  texts for the HTML report, one a line (names, checks, notes, lines)
// (any other byte picks by its value). Rows read back the same; whatever
// the texts hold, the report's own elements stay the only ones.

#include "FuzzCheck.h"
#include "QVXCore/Delivery/ExportSheet.h"
#include "QVXCore/Delivery/ReportAdvice.h"
#include "QVXCore/Delivery/ReportFile.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tavrel::fuzz::check;

std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every element the report opens it closes, and no text adds one.
void checkShape(const std::string& html) {
    check(count(html, "<div") == count(html, "</div>"));
    check(count(html, "<section") == count(html, "</section>"));
    check(count(html, "<span") == count(html, "</span>"));
    check(count(html, "<script") == 0);
    check(count(html, "<title>") == 1 && count(html, "</title>") == 1);
}

void row(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    const auto file = tavrel::ReportFile::fromJson(*json);
    if (!file) return;
    if (std::isfinite(file->seconds) && std::isfinite(file->sampleRate) &&
        (!file->peakDb || std::isfinite(*file->peakDb)))
        check(tavrel::ReportFile::fromJson(*tavrel::Json::parse(tavrel::Json::dump(file->toJson()))) == file);
    tavrel::ExportSheet::Project project;
    project.name = "Song";
    project.finished = true;
    project.files = {*file};
    checkShape(tavrel::ExportSheet::html(project));
}

void texts(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size() && lines.size() < 64) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    const auto line = [&](std::size_t i) { return lines[i % lines.size()]; };
    for (const auto& each : lines) {
        const std::string escaped = tavrel::ExportSheet::escaped(each);
        check(escaped.find_first_of("<>\"") == std::string::npos);
        (void)tavrel::ReportAdvice::advice(each, false);
    }

    tavrel::ExportSheet::Project project;
    project.name = line(0);
    project.daw = line(1);
    project.asker = line(2);
    project.finished = lines.size() % 2 == 0;
    if (lines.size() % 3 == 0) project.stopped = tavrel::ExportSheet::Stop{line(3), line(4), {line(5), line(6)}};
    project.checks = {{line(7), false, line(8)}, {line(9), true, line(10)}, {line(11), false, line(12), true}};
    project.asks = {{line(13), false, line(14)}};
    project.warnings = {line(15), line(16)};
    project.leftOut = {line(17)};
    project.mixes = {line(18)};
    tavrel::ReportFile file;
    file.name = line(19);
    file.format = line(20);
    file.note = line(21);
    file.seconds = static_cast<double>(line(22).size());
    file.sampleRate = 44100;
    file.peakDb = -static_cast<double>(line(23).size());
    project.files = {file};
    checkShape(tavrel::ExportSheet::html(project));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
    case 'f': row(rest); break;
    case 't': texts(rest); break;
    default: data[0] % 2 ? row(rest) : texts(rest);
    }
    return 0;
}
