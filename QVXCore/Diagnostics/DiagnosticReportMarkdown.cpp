#include "QVXCore/Diagnostics/DiagnosticReport.h"

#include "QVXCore/Projects/Product.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

namespace tavrel {

namespace {

constexpr const char* tableHead = "| | |\n|---|---|\n";

// printf formatting in the "C" locale whatever the user's, as fmt does.
std::string f0(double v) { return fmt::format("{:.0f}", v); }
std::string f1(double v) { return fmt::format("{:.1f}", v); }
std::string f2(double v) { return fmt::format("{:.2f}", v); }
std::string f3(double v) { return fmt::format("{:.3f}", v); }
std::string f4(double v) { return fmt::format("{:.4f}", v); }

std::string yesNo(bool v) { return v ? "yes" : "no"; }

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

template <class T, class F>
std::string orDash(const std::optional<T>& value, F&& show, const char* absent = "\u2014") {
    return value ? show(*value) : std::string(absent);
}

std::string text(const std::string& s) { return s; }
std::string integer(int64_t v) { return std::to_string(v); }

void row(std::string& out, std::string_view label, const std::string& value) {
    out += label;
    out += value;
    out += " |\n";
}

void writePathA(const DiagnosticReport& r, std::string& out) {
    out += "\n---\n\n## Read path [A] \u2014 `.logicx` bundle (no permission required)\n\n";
    if (r.projectBundleError) {
        out += "Unavailable: " + *r.projectBundleError + "\n";
        return;
    }
    if (!r.projectBundle) {
        out += "Not collected.\n";
        return;
    }
    const auto& b = *r.projectBundle;
    out += "Source: " + r.projectBundleSource.value_or("unknown") + "\n\n" + tableHead;
    row(out, "| Project | ", orDash(b.projectName, text));
    row(out, "| Path | ", b.bundlePath);
    row(out, "| Last saved from | ", orDash(b.lastSavedFrom, text));
    row(out, "| Alternative | ", orDash(b.alternative, text) + " of " + integer(b.alternativeCount));
    out += "| **Tracks (ground truth)** | **" + orDash(b.numberOfTracks, integer, "unknown") + "** |\n";
    row(out, "| Tempo | ", orDash(b.beatsPerMinute, f3));
    row(out, "| Sample rate | ", orDash(b.sampleRate, integer));
    row(out, "| Key | ", orDash(b.songKey, text) + " " + b.songGender.value_or(""));
    row(out, "| Signature | ", orDash(b.signatureNumerator, integer) + "/" + orDash(b.signatureDenominator, integer));
    row(out, "| ARA plug-ins | ", orDash(b.hasARAPlugins, yesNo));
    row(out, "| Audio files | ", integer(b.audioFileCount));
    if (!b.warnings.empty()) {
        out += "\nWarnings:\n";
        for (const auto& warning : b.warnings) out += "- " + warning + "\n";
    }
    if (!b.audioFiles.empty()) {
        const auto n = b.audioFiles.size();
        out += fmt::format("\n<details><summary>Audio files ({})</summary>\n\n", n);
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 200); ++i) out += "- `" + b.audioFiles[i] + "`\n";
        if (n > 200) out += fmt::format("- \u2026 {} more\n", n - 200);
        out += "\n</details>\n";
    }
}

void writeApplicationProbe(const AXApplicationProbe& p, std::string& out) {
    out += "### Application element probe\n\n**" + p.diagnosis + "**\n\n" + tableHead;
    row(out, "| Process trusted for AX | ", yesNo(p.trusted));
    row(out, "| Windows via Accessibility | ", integer(p.windowCountViaAX));
    row(out, "| Windows via window server | ",
        fmt::format("{} of {} total ({} on screen)", p.windowCountViaWindowServer, p.totalWindowCountViaWindowServer,
                    p.onScreenWindowCountViaWindowServer));
    if (p.largestWindowSize && p.largestWindowSize->size() == 2)
        row(out, "| Largest Logic window | ",
            fmt::format("{}\u00D7{}", (*p.largestWindowSize)[0], (*p.largestWindowSize)[1]));
    row(out, "| Logic active | ", yesNo(p.logicIsActive));
    row(out, "| Logic hidden | ", yesNo(p.logicIsHidden));
    row(out, "| Supports AXEnhancedUserInterface | ", yesNo(p.supportsEnhancedUserInterface));
    if (p.enhancedUserInterfaceEnabled)
        row(out, "| AXEnhancedUserInterface currently | ", *p.enhancedUserInterfaceEnabled ? "true" : "false");
    if (!p.windowRolesViaAX.empty()) row(out, "| AX window roles | ", joined(p.windowRolesViaAX));
    out += "\nAttribute lookups on the application element:\n\n| Attribute | Result |\n|---|---|\n";
    for (const auto& [attribute, result] : p.attributeErrors) out += "| `" + attribute + "` | " + result + " |\n";
    out += fmt::format("\n<details><summary>Application element attribute names ({})</summary>\n\n",
                       p.appElementAttributeNames.size());
    for (const auto& name : p.appElementAttributeNames) out += "- `" + name + "`\n";
    out += "\n</details>\n\n";
}

void writeTreeDump(const DiagnosticReport& r, std::string& out) {
    if (r.axError) {
        out += "Unavailable: " + *r.axError + "\n";
        return;
    }
    if (!r.axTree) {
        out += "Not collected.\n";
        return;
    }
    const auto& t = *r.axTree;
    out += tableHead;
    row(out, "| Nodes visited | ", integer(t.nodesVisited));
    row(out, "| Max depth reached | ", integer(t.maxDepthReached));
    row(out, "| Elapsed | ", f2(t.elapsedSeconds) + "s");
    row(out, "| Stopped by time budget | ", t.stoppedByTimeBudget ? "**yes**" : "no");
    row(out, "| Stopped by node budget | ", t.stoppedByNodeBudget ? "**yes**" : "no");
    if (t.error) out += "\n> " + *t.error + "\n";
    if (r.axRoleHistogram && !r.axRoleHistogram->empty()) {
        std::vector<std::pair<std::string, int>> entries(r.axRoleHistogram->begin(), r.axRoleHistogram->end());
        std::ranges::stable_sort(entries, [](const auto& a, const auto& b) { return a.second > b.second; });
        if (entries.size() > 40) entries.resize(40);
        out += "\n<details><summary>Role histogram</summary>\n\n| Role | Count |\n|---|---|\n";
        for (const auto& [role, count] : entries) out += fmt::format("| `{}` | {} |\n", role, count);
        out += "\n</details>\n";
    }
}

void writeAnchorProbe(const DiagnosticReport& r, std::string& out) {
    out += "\n### Track-list anchor probe\n\n";
    if (!r.anchorProbe) {
        out += "Not run.\n";
        return;
    }
    const auto& a = *r.anchorProbe;
    out += "**Verdict:** " + a.verdict + "\n\n| Strategy | Found | Rows | Fingerprint |\n|---|---|---|---|\n";
    for (const auto& c : a.candidates)
        out += "| " + c.strategy + " | " + yesNo(c.found) + " | " + (c.found ? integer(c.rowCount) : "\u2014") +
               " | " + (c.fingerprintPassed ? "**PASS**" : "fail") + " |\n";
    out += "\n<details><summary>Fingerprint detail</summary>\n\n";
    for (const auto& c : a.candidates) {
        if (!c.found) continue;
        out += "**" + c.strategy + "**\n\n";
        out += "- role: `" + orDash(c.role, text) + "`, identifier: `" + orDash(c.identifier, text) + "`, ";
        out += "description: `" + orDash(c.desc, text) + "`, path: `" + orDash(c.path, text) + "`\n";
        if (c.rowsHaveNameAndToggleRatio)
            out += "- rows with name + Mute/Solo: " + f0(*c.rowsHaveNameAndToggleRatio * 100) + "%\n";
        if (c.medianRowHeight) out += "- median row height: " + f1(*c.medianRowHeight) + "pt\n";
        for (const auto& note : c.notes) out += "  - " + note + "\n";
        out += "\n";
    }
    out += "</details>\n";
}

void writeScrollProbe(const ScrollProbeResult& s, std::string& out) {
    out += "\n### Scroll reconnaissance (read-only)\n\n**Verdict:** " + s.verdict + "\n\n" + tableHead;
    row(out, "| Rows visible | ", integer(s.trackRowsVisible));
    std::vector<std::string> numbers;
    for (int n : s.trackNumbersVisible) numbers.push_back(std::to_string(n));
    row(out, "| Track numbers visible | ", joined(numbers));
    if (const auto& v = s.verticalScrollBar) {
        out += "| Vertical scroll bar | `" + v->role + "` at `" + v->path + "` |\n";
        row(out, "| AXValue | ", orDash(v->value, f4));
        out += "| **AXValue settable** | **" + yesNo(v->valueSettable) + "** |\n";
        row(out, "| Actions | ", v->actions.empty() ? "none" : joined(v->actions));
        out += "\n<details><summary>Vertical scroll bar attributes</summary>\n\n";
        for (const auto& name : v->attributeNames) out += "- `" + name + "`\n";
        out += "\n</details>\n";
    } else {
        out += "| Vertical scroll bar | not found |\n";
    }
    if (!s.disclosureTriangles.empty()) {
        out += "\n**Folder / track-stack disclosure triangles**\n\n";
        out += "| Track | Value | AXValue settable | Actions |\n|---|---|---|---|\n";
        for (const auto& d : s.disclosureTriangles)
            out += "| " + orDash(d.trackNumber, integer, "?") + " | " + orDash(d.value, f0) + " | " +
                   yesNo(d.valueSettable) + " | " + (d.actions.empty() ? "none" : joined(d.actions)) + " |\n";
    }
}

std::string flag(const std::optional<bool>& value) { return value ? (*value ? "on" : "\u00B7") : "?"; }

void writeTraversal(const ScrollTraversalResult& r, std::string& out) {
    out += "\n### Full-list scroll traversal\n\n";
    if (!r.attempted) {
        out += "Not attempted: " + r.stoppedReason + "\n\n" + r.verdict + "\n";
        return;
    }
    out += "**Verdict:** " + r.verdict + "\n\n" + tableHead;
    out += "| Tracks read | " + std::to_string(r.tracks.size());
    if (r.projectTrackCount) out += " of " + std::to_string(*r.projectTrackCount);
    out += " |\n";
    row(out, "| Scroll steps | ", integer(r.steps));
    row(out, "| Elapsed | ", f2(r.elapsedSeconds) + "s");
    row(out, "| Stopped because | ", r.stoppedReason);
    row(out, "| Original scroll position | ", orDash(r.originalScrollValue, f4));
    out += std::string("| **Scroll position restored** | **") + (r.scrollRestored ? "yes" : "NO") + "** |\n";
    row(out, "| Aborted | ", r.aborted ? "**yes**" : "no");
    if (!r.folderActions.empty()) {
        out += "\n**Folders opened to read their contents**\n\n| Track | Was | Opened | Closed again |\n|---|---|---|---|\n";
        for (const auto& f : r.folderActions) {
            out += "| " + orDash(f.trackNumber, integer, "?") + " | " + (f.originalValue == 0 ? "collapsed" : "open") +
                   " | " + (f.expanded ? "yes" : "**no**") + " | " + (f.restored ? "yes" : "**NO**") + " |\n";
            if (f.note) out += "| | | | " + *f.note + " |\n";
        }
        out += "\n> Opening a folder changes what Logic shows, and Logic stores that with ";
        out += "the project \u2014 it will normally mark the project as edited. No musical ";
        out += "content was touched, and nothing was saved.\n";
    }
    if (!r.inconsistencies.empty()) {
        out += "\n**Inconsistencies (any one of these invalidates the read):**\n\n";
        for (const auto& item : r.inconsistencies) out += "- " + item + "\n";
    }
    out += "\n| # | Name | Folder | Mute | Solo | Rec | Seen at | \n|---|---|---|---|---|---|---|\n";
    for (const auto& k : r.tracks) {
        const std::string folder = !k.isFolder ? "" : (k.folderExpanded.value_or(false) ? "open" : "**collapsed**");
        out += fmt::format("| {} | {} | {} | {} | {} | {} | {}\u00D7 |\n", k.trackNumber, k.name.value_or("\u2014"),
                           folder, flag(k.muted), flag(k.soloed), flag(k.recordEnabled), k.observations);
    }
}

void writePathC(const DiagnosticReport& r, std::string& out) {
    out += "\n---\n\n## Read path [C] \u2014 window capture + OCR\n\n";
    if (r.captureError) {
        out += "Unavailable: " + *r.captureError + "\n";
        return;
    }
    if (!r.ocr) {
        out += "Not collected. (This path only runs when you explicitly ask for it.)\n";
        return;
    }
    const auto& o = *r.ocr;
    out += tableHead;
    row(out, "| Window | ", r.captureTitle.value_or("\u2014"));
    if (r.captureWindowFrame && r.captureWindowFrame->size() == 4) {
        const auto& w = *r.captureWindowFrame;
        out += fmt::format("| Window frame | {:.0f},{:.0f} {:.0f}\u00D7{:.0f} |\n", w[0], w[1], w[2], w[3]);
    }
    row(out, "| Image | ",
        fmt::format("{}\u00D7{} @{}", o.imageWidth, o.imageHeight,
                    r.captureScaleFactor ? fmt::format("{:.0f}x", *r.captureScaleFactor) : std::string("?")));
    row(out, "| Text observations | ", std::to_string(o.observations.size()));
    row(out, "| Elapsed | ", f2(o.elapsedSeconds) + "s");
    row(out, "| Languages | ", joined(o.languages));
    if (o.error) out += "\n> OCR error: " + *o.error + "\n";
    const auto confident =
        std::ranges::count_if(o.observations, [](const OCRObservation& ob) { return ob.confidence >= 0.5; });
    const auto unsure = std::ranges::count_if(o.observations, [](const OCRObservation& ob) { return ob.confidence < 0.5; });
    out += fmt::format("\nConfidence: {} at \u22650.5, {} below 0.5.\n", confident, unsure);
    out += "\n> OCR output is evidence, never truth. Names originating here are always `needs_review`.\n";
    out += "\n**The captured image is deliberately not embedded in this report.**\n";
}

}  // namespace

std::string DiagnosticReport::markdown() const {
    std::string out;
    out += "# " + Product::name() + " \u2014 Diagnostic Report\n\n";
    out += "Generated: " + environment.generatedAt + "\n\n";
    out += "> This report is redacted and local-only. Nothing here was uploaded.\n";
    out += "> Redaction salt fingerprint: `" + redactionSaltFingerprint +
           "` (random per report; tokens cannot be correlated across reports).\n";
    if (audioFileNamesInPlaintext)
        out += ">\n> \u26A0\uFE0F **Audio file names are in plaintext** because that option was enabled.\n";

    out += "\n---\n\n## Environment\n\n";
    out += tableHead;
    row(out, "| Linux | ", environment.osVersion);
    row(out, "| Architecture | ", environment.architecture);
    row(out, "| App | ", environment.appVersion);
    row(out, "| System languages | ", joined(environment.systemLanguages));
    row(out, "| Logic Pro | ", permissions.logicVersion.value_or("not found"));
    row(out, "| Logic running | ",
        permissions.logicRunning ? "yes (pid " + orDash(permissions.logicPID, integer, "?") + ")" : std::string("no"));

    out += "\n## Permissions\n\n| Permission | State |\n|---|---|\n";
    out += "| Accessibility | `" + std::string(rawValue(permissions.accessibility)) + "` |\n";
    out += "| Screen Recording | `" + std::string(rawValue(permissions.screenRecording)) + "` |\n";
    if (permissions.screenRecording == PermissionState::requestedButNotGranted) {
        out += "\n> Screen Recording was requested in an earlier run and the app has restarted ";
        out += "since, but Linux still reports no access. This is **not** a relaunch problem \u2014 ";
        out += "the permission was never switched on in System Settings.\n";
    } else if (permissions.screenRecording == PermissionState::grantedNeedsRelaunch) {
        out += "\n> Screen Recording was requested in this process. Linux attaches the decision to ";
        out += "the **next** process this bundle launches, so the app must be relaunched before ";
        out += "capture will work.\n";
    }

    writePathA(*this, out);
    out += "\n---\n\n## Read path [B] \u2014 Accessibility tree\n\n";
    if (axApplicationProbe) writeApplicationProbe(*axApplicationProbe, out);
    writeTreeDump(*this, out);
    writeAnchorProbe(*this, out);
    if (scrollProbe) writeScrollProbe(*scrollProbe, out);
    if (scrollTraversal) writeTraversal(*scrollTraversal, out);
    writePathC(*this, out);
    if (!notes.empty()) {
        out += "\n---\n\n## Notes\n\n";
        for (const auto& note : notes) out += "- " + note + "\n";
    }
    return out;
}

}  // namespace tavrel
