#include "QVXCore/Songs/LyricsExport.h"

#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Support/Text.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace tavrel::LyricsExport {

namespace {

constexpr double pageWidth = 595, pageHeight = 842, inset = 64;
constexpr double frameWidth = pageWidth - 2 * inset, frameHeight = pageHeight - 2 * inset;

std::vector<std::string> splitAtLF(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    out.emplace_back(text.substr(start));
    return out;
}

bool isLineBreak(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x0A && byte <= 0x0D) return (length = 1), true;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return (length = 2), true;
    if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9))
        return (length = 3), true;
    return false;
}

std::string trimLineBreaks(std::string_view text) {
    std::size_t length = 0;
    while (!text.empty() && isLineBreak(text, 0, length)) text.remove_prefix(length);
    // From the end: the last break may be one, two or three bytes long.
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::size_t size = 1; size <= 3 && size <= text.size(); ++size)
            if (isLineBreak(text, text.size() - size, length) && length == size) {
                text.remove_suffix(size);
                trimmed = true;
                break;
            }
    }
    return std::string(text);
}

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontDescription = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;

void unrefObject(void* object) { g_object_unref(object); }
template <class T>
using GObject = std::unique_ptr<T, decltype([](T* object) { unrefObject(object); })>;

FontDescription describe(std::string_view family, bool bold, double size) {
    FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), std::string(family).c_str());
    pango_font_description_set_weight(description.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    return description;
}

// Whether fontconfig gives a font for the description at all.
bool canMake(const PangoFontDescription* description) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (!map) return false;
    GObject<PangoContext> context(pango_font_map_create_context(map));
    if (!context) return false;
    GObject<PangoFont> font(pango_context_load_font(context.get(), description));
    return font != nullptr;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string cleanText(std::string_view lyrics) {
    std::string text;
    for (std::size_t k = 0; k < lyrics.size(); ++k) {
        if (lyrics[k] == '\r' && k + 1 < lyrics.size() && lyrics[k + 1] == '\n') continue;
        text.push_back(lyrics[k]);
    }
    static const Text::Regex trailing("\\s+$");
    std::string joined;
    bool first = true;
    for (const auto& line : splitAtLF(text)) {
        if (!first) joined += '\n';
        first = false;
        joined += trailing.replaceAll(line, "");
    }
    return trimLineBreaks(joined) + "\n";
}

bool isSectionLabel(std::string_view line) { return SongNotes::isSectionLabel(line); }

std::string plainText(std::string_view lyrics) {
    std::vector<std::string> out;
    bool gap = false;
    for (const auto& line : splitAtLF(cleanText(lyrics))) {
        const std::string piece = Text::trimmed(line, Text::Trim::spacesAndTabs);
        if (piece.empty() || isSectionLabel(piece)) {
            if (!out.empty()) gap = true;
            continue;
        }
        if (gap) out.emplace_back();
        out.push_back(piece);
        gap = false;
    }
    std::string text;
    for (const auto& line : out) text += line + "\n";
    return text;
}

void appendRun(std::string_view text, bool bold, double colour, double size, double spacingAfter, StyledText& into) {
    Run run;
    run.family = "sans-serif";
    run.bold = bold;
    if (!canMake(describe(run.family, bold, size).get())) {
        run.family = "Helvetica";
        run.bold = false;
    }
    run.size = size;
    run.grey = colour;
    run.spacingAfter = spacingAfter;
    run.begin = into.text.size();
    into.text += text;
    run.end = into.text.size();
    into.runs.push_back(std::move(run));
}

StyledText styledText(std::string_view title, const std::optional<std::string>& subtitle, std::string_view cleanedLyrics) {
    StyledText styled;
    appendRun(std::string(title) + "\n", true, black, 22, subtitle ? 4 : 18, styled);
    if (subtitle && !subtitle->empty()) appendRun(*subtitle + "\n", false, grey, 11, 18, styled);
    for (const auto& piece : splitAtLF(cleanedLyrics)) {
        if (isSectionLabel(piece)) appendRun(piece + "\n", true, grey, 12, 2, styled);
        else appendRun(piece + "\n", false, black, 13, 2, styled);
    }
    return styled;
}

std::optional<std::string> pdf(std::string_view title, const std::optional<std::string>& subtitle,
                               std::string_view lyrics) {
    std::string bytes;
    Surface surface(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, pageWidth, pageHeight));
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
    Cairo cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;

    const StyledText styled = styledText(title, subtitle, cleanText(lyrics));
    std::size_t position = 0;
    std::size_t run = 0;
    do {
        // One page: paragraphs from `position` while their lines fit the frame.
        double y = 0;
        std::size_t shown = 0;
        bool full = false;
        while (!full && run < styled.runs.size()) {
            const Run& style = styled.runs[run];
            const std::size_t from = std::max(position + shown, style.begin);
            const std::string paragraph = styled.text.substr(from, style.end - 1 - from);  // without its LF
            GObject<PangoLayout> layout(pango_cairo_create_layout(cr.get()));
            pango_layout_set_font_description(layout.get(), describe(style.family, style.bold, style.size).get());
            pango_layout_set_width(layout.get(), static_cast<int>(frameWidth * PANGO_SCALE));
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(layout.get(), paragraph.data(), static_cast<int>(paragraph.size()));
            cairo_set_source_rgb(cr.get(), style.grey, style.grey, style.grey);

            PangoLayoutIter* lines = pango_layout_get_iter(layout.get());
            double bottom = 0;
            bool wholeParagraph = true;
            do {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(lines, nullptr, &logical);
                const double lineBottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
                if (y + lineBottom > frameHeight + 0.001) {
                    wholeParagraph = false;
                    break;
                }
                PangoLayoutLine* line = pango_layout_iter_get_line_readonly(lines);
                const double baseline = static_cast<double>(pango_layout_iter_get_baseline(lines)) / PANGO_SCALE;
                cairo_move_to(cr.get(), inset + static_cast<double>(logical.x) / PANGO_SCALE, inset + y + baseline);
                pango_cairo_show_layout_line(cr.get(), line);
                bottom = lineBottom;
                const int start = line->start_index;
                const bool last = !pango_layout_iter_next_line(lines);
                const int next = last ? static_cast<int>(paragraph.size())
                                      : pango_layout_iter_get_line_readonly(lines)->start_index;
                shown += static_cast<std::size_t>(next - start);
                if (last) break;
            } while (true);
            pango_layout_iter_free(lines);

            if (!wholeParagraph) {
                full = true;
                break;
            }
            shown += 1;  // the paragraph's LF
            y += bottom + style.spacingAfter;
            ++run;
        }
        cairo_show_page(cr.get());
        if (shown == 0) break;
        position += shown;
    } while (position < styled.text.size());

    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    surface.reset();
    return bytes;
}

}  // namespace tavrel::LyricsExport
