#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lyrics as they leave the program: cleaned text, plain text without
// section labels, or A4 pages of PDF with the title.
namespace tavrel::LyricsExport {

// CR LF made LF, trailing white space of each line removed, line breaks
// trimmed at both ends, one final LF.
std::string cleanText(std::string_view lyrics);
// Section labels and blank lines dropped; a run of them between kept lines
// becomes one empty line. Empty when no line is kept.
std::string plainText(std::string_view lyrics);
// "[Chorus]": trimmed of spaces and tabs, 3 to 40 characters, bracketed, no
// inner "[".
bool isSectionLabel(std::string_view line);

// One paragraph of the styled text, ending with its LF.
struct Run {
    std::size_t begin = 0, end = 0;  // bytes of StyledText::text
    std::string family;              // as fontconfig resolves it
    bool bold = false;
    double size = 0;                 // points
    double grey = 0;                 // 0 black, 0.4 grey
    double spacingAfter = 0;         // points after the paragraph
    bool operator==(const Run&) const = default;
};
struct StyledText {
    std::string text;
    std::vector<Run> runs;
};

inline constexpr double black = 0;
inline constexpr double grey = 0.4;

// The interface font ("sans-serif", bold when asked), or regular
// "Helvetica" when that cannot be made.
void appendRun(std::string_view text, bool bold, double colour, double size, double spacingAfter, StyledText& into);
StyledText styledText(std::string_view title, const std::optional<std::string>& subtitle, std::string_view cleanedLyrics);

// A4 pages (595 × 842 points), the text inset by 64 on every side, the title
// in the document information; each page goes on from the first character
// the one before did not show. None when the document cannot be made.
std::optional<std::string> pdf(std::string_view title, const std::optional<std::string>& subtitle,
                               std::string_view lyrics);

}  // namespace tavrel::LyricsExport
