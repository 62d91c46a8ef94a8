#include "QVXCore/Delivery/ExportSheet.h"

#include "Platform/System/FileWriting.h"

#include "QVXCore/Delivery/DeliveryDate.h"
#include "QVXCore/Delivery/ReportAdvice.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::ExportSheet {

namespace {

constexpr std::string_view warningPrefix = "Warning — ";
constexpr std::size_t maxStopDetails = 6;

// One rule group a line; the second line of a pair is indented by two blanks.
constexpr std::string_view styleSheet =
    ":root{--bg:#f4f3f1;--card:#fff;--ink:#1a1a1a;--grey:#5f5e5b;--quiet:#6f6e6a;--line:#e6e4e0;\n"
    "  --ok:#1f8a4c;--warn:#8a5a00;--stop:#b3261e;--accent:#2f8fd6;--bar:#ecebe8}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#0a0a0a;--card:#141414;--ink:#f2f2f2;--grey:#b4b2ad;"
    "--quiet:#8f8d88;--line:#262626;\n"
    "  --ok:#3dd06c;--warn:#f2b544;--stop:#ff5a4e;--accent:#7cc8ff;--bar:#222}}\n"
    "*{box-sizing:border-box}body{margin:0;background:var(--bg);color:var(--ink);\n"
    "  font:17px/1.5 'Helvetica Neue',Helvetica,Arial,sans-serif;-webkit-font-smoothing:antialiased}\n"
    ".wrap{max-width:880px;margin:0 auto;padding:44px 16px 64px}\n"
    ".brand{display:flex;gap:12px;align-items:center;font-size:15px;font-weight:700;letter-spacing:.22em;"
    "margin:0 8px 28px}\n"
    ".card{background:var(--card);border-radius:36px;padding:48px 44px 40px}\n"
    ".kicker{color:var(--quiet);font-size:16px}\n"
    "h1{margin:10px 0 0;font-weight:400;font-size:46px;line-height:1.04;letter-spacing:-.045em}\n"
    ".pill{display:inline-block;margin-top:18px;padding:6px 14px;border-radius:999px;font-size:15px;color:#fff}\n"
    ".pill.ok{background:var(--ok)}.pill.warn{background:var(--warn)}.pill.stop{background:var(--stop)}\n"
    ".facts{margin-top:12px;color:var(--grey);font-size:18px}\n"
    ".block{margin-top:40px;border-top:1px solid var(--line);padding-top:26px}\n"
    "h2{margin:0 0 14px;font-size:15px;font-weight:600;letter-spacing:.14em;text-transform:uppercase;"
    "color:var(--quiet)}\n"
    ".item{display:flex;gap:14px;padding:14px 0}.item+.item{border-top:1px solid var(--line)}\n"
    ".dot{flex:none;width:12px;height:12px;border-radius:50%;margin-top:7px}\n"
    ".stop .dot{background:var(--stop)}.warn .dot{background:var(--warn)}\n"
    ".what{font-size:19px}.detail{color:var(--grey);margin-top:2px;word-break:break-word}.why{margin-top:6px}\n"
    ".files{display:grid;grid-template-columns:repeat(auto-fill,minmax(250px,1fr));gap:12px}\n"
    ".file{border:1px solid var(--line);border-radius:18px;padding:16px 18px;border-left:4px solid var(--ok)}\n"
    ".file.warn{border-left-color:var(--warn)}.file.fail{border-left-color:var(--stop)}\n"
    ".fname{font-size:16px;word-break:break-all}\n"
    ".meter{height:6px;border-radius:3px;background:var(--bar);margin:12px 0 10px;overflow:hidden}\n"
    ".meter span{display:block;height:100%;background:var(--accent);border-radius:3px}\n"
    ".file.warn .meter span{background:var(--warn)}\n"
    ".fmeta{color:var(--quiet);font-size:15px}.fnote{color:var(--warn);font-size:15px;margin-top:4px}\n"
    ".line{padding:6px 0}.pass{padding:7px 0;color:var(--grey)}.pass span{color:var(--ok);margin-right:6px}\n"
    ".pass em{font-style:normal;color:var(--quiet);margin-left:10px}\n"
    ".foot{margin:26px 8px 0;color:var(--quiet);font-size:15px}\n"
    "@media (max-width:560px){.card{padding:32px 22px;border-radius:26px}h1{font-size:36px}}\n";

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

std::string plural(std::size_t count, std::string_view word) {
    return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

// Minutes and two-digit seconds, the seconds rounded half away from zero.
// A length that could not be measured shows as a dash.
std::string lengthText(double seconds) {
    if (!std::isfinite(seconds)) return "—";
    const long long whole = std::llround(std::max(seconds, 0.0));
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::string rateText(double hz) {
    if (!std::isfinite(hz)) return "—";
    const double khz = hz / 1000;
    if (khz == std::trunc(khz)) return fmt::format("{:.0f} kHz", khz);
    return fmt::format("{:.1f} kHz", khz);
}

// The meter's fill: −48 dBFS and below empty, full scale and above full.
int meterPercent(std::optional<double> peakDb) {
    if (!peakDb) return 0;
    double position = (*peakDb + 48) / 48;
    if (!(position >= 0)) position = 0;  // also NaN
    if (position > 1) position = 1;
    return static_cast<int>(position * 100);
}

std::string division(std::string_view cls, std::string_view escapedText) {
    return fmt::format("<div class=\"{}\">{}</div>", cls, escapedText);
}

std::string item(std::string_view kind, std::string_view inner) {
    return fmt::format("<div class=\"item {}\"><div class=\"dot\"></div><div>{}</div></div>", kind, inner);
}

std::string section(std::string_view heading, const std::string& body) {
    if (heading.empty()) return "<section class=\"block\">" + body + "</section>";
    return fmt::format("<section class=\"block\"><h2>{}</h2>{}</section>", heading, body);
}

std::string lines(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) out += division("line", escaped(text));
    return out;
}

std::string fileCard(const ReportFile& file) {
    std::string meta = lengthText(file.seconds) + " · " + file.format + " · " + rateText(file.sampleRate);
    if (file.peakDb) meta += *file.peakDb > 0 ? fmt::format(" · {:+.1f} dBFS", *file.peakDb)
                                              : fmt::format(" · {:.1f} dBFS", *file.peakDb);
    std::string card = fmt::format("<div class=\"file {}\">", rawValue(file.state));
    card += division("fname", escaped(file.name));
    card += fmt::format("<div class=\"meter\"><span style=\"width:{}%\"></span></div>", meterPercent(file.peakDb));
    card += division("fmeta", escaped(meta));
    if (file.note) card += division("fnote", escaped(*file.note));
    return card + "</div>";
}

std::string bodySections(const Project& project, const std::vector<StemCheck>& problems) {
    std::string out;
    if (project.stopped) {
        const Stop& stop = *project.stopped;
        std::string inner = division("what", escaped(stop.step + ": " + stop.reason));
        const std::size_t shown = std::min(stop.details.size(), maxStopDetails);
        for (std::size_t i = 0; i < shown; ++i) inner += division("why", escaped(withoutWarningPrefix(stop.details[i])));
        out += section({}, item("stop", inner));
    }
    if (!problems.empty()) {
        std::string body;
        for (const StemCheck& problem : problems) {
            std::string inner = division("what", escaped(problem.name));
            if (!problem.detail.empty()) inner += division("detail", escaped(problem.detail));
            if (const auto advice = ReportAdvice::advice(problem.name, problem.passed))
                inner += division("why", escaped(*advice));
            body += item(problem.warning ? "warn" : "stop", inner);
        }
        out += section("Notes", body);
    }
    for (const std::string& line : project.warnings) {
        // A line that repeats a note is shown once, as the note. A check
        // without a name names nothing.
        const bool repeats = std::any_of(problems.begin(), problems.end(), [&](const StemCheck& problem) {
            return !problem.name.empty() && line.find(problem.name) != std::string::npos;
        });
        if (repeats) continue;
        out += section({}, item("warn", division("what", escaped(withoutWarningPrefix(line)))));
    }
    if (!project.leftOut.empty()) out += section("Left out", lines(project.leftOut));
    if (!project.files.empty()) {
        std::string cards;
        for (const ReportFile& file : project.files) cards += fileCard(file);
        out += section("Files", division("files", cards));
    }
    if (!project.mixes.empty()) out += section("Other mixes", lines(project.mixes));
    std::string passes;
    for (const auto* list : {&project.checks, &project.asks})
        for (const StemCheck& check : *list)
            if (check.passed)
                passes += fmt::format("<div class=\"pass\"><span>✓</span> {}<em>{}</em></div>", escaped(check.name),
                                      escaped(check.detail));
    if (!passes.empty()) out += section("Checked", passes);
    return out;
}

}  // namespace

std::vector<StemCheck> Project::problems() const {
    std::vector<StemCheck> out;
    for (const bool warnings : {false, true})
        for (const auto* list : {&checks, &asks})
            for (const StemCheck& check : *list)
                if (!check.passed && check.warning == warnings) out.push_back(check);
    return out;
}

std::string escaped(std::string_view text) { return platform::xmlEscaped(text); }

std::string html(const Project& project) {
    const std::vector<StemCheck> problems = project.problems();
    const std::size_t notes = problems.size() + project.warnings.size();
    const std::size_t warningCount =
        std::count_if(problems.begin(), problems.end(), [](const StemCheck& c) { return c.warning; }) +
        project.warnings.size();

    std::string headline, pillClass, pillText;
    if (!project.finished) {
        headline = "Stopped at " + (project.stopped ? project.stopped->step : std::string("a step")) + ".";
        pillClass = "stop";
        pillText = "not exported";
    } else if (notes == 0) {
        headline = "Ready to send.";
        pillClass = "ok";
        pillText = "passed";
    } else {
        headline = "Exported — " + plural(notes, "note") + ".";
        pillClass = "warn";
        pillText = "exported with notes";
    }

    std::vector<std::string> facts{plural(project.files.size(), "file")};
    if (!project.files.empty()) {
        double longest = project.files.front().seconds;
        for (const ReportFile& file : project.files) longest = std::max(longest, file.seconds);
        facts.push_back(lengthText(longest));
    }
    if (!project.leftOut.empty()) facts.push_back(fmt::format("{} left out", project.leftOut.size()));
    if (warningCount > 0) facts.push_back(plural(warningCount, "warning"));

    std::string kicker = escaped(project.name) + " · " + escaped(project.daw);
    if (project.asker) kicker += " · for " + escaped(Text::lowercased(*project.asker));

    std::string doc;
    doc += "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n";
    doc += "<title>" + escaped(project.name) + " — delivery report</title>\n";
    doc += "<style>\n";
    doc += styleSheet;
    doc += "</style></head><body><div class=\"wrap\">\n";
    doc += division("brand", "OSKIVA") + "\n";
    doc += "<div class=\"card\">\n";
    doc += division("kicker", kicker) + "\n";
    doc += "<h1>" + escaped(headline) + "</h1>\n";
    doc += division("pill " + pillClass, escaped(pillText)) + "\n";
    doc += division("facts", escaped(fmt::format("{}", fmt::join(facts, " · ")))) + "\n";
    if (const std::string sections = bodySections(project, problems); !sections.empty()) doc += sections + "\n";
    doc += "</div>\n";
    doc += division("foot", "Exported with " + escaped(Product::name()) +
                                ". Every file was measured after it was written. " +
                                escaped(DeliveryDate::text(project.date)) + ".") +
           "\n";
    doc += "</div></body></html>";
    return doc;
}

std::optional<std::filesystem::path> write(const Project& project, const std::filesystem::path& destination) {
    const std::filesystem::path path = DeliveryNotes::makeReportsFolder(fileName, destination);
    if (!Files::writeAtomically(path, html(project))) return std::nullopt;
    return path;
}

}  // namespace tavrel::ExportSheet
