#pragma once

#include <QFont>
#include <QString>

#include <filesystem>
#include <vector>

// The brand typeface, Inter Bold, made available to this process.
namespace tavrel::app::BrandFont {

// Where the font file is looked for, in order: the program's resource
// folder, Resources/Fonts of the source tree, the installed Inter.
std::vector<std::filesystem::path> candidates();

// Registers the first candidate that exists; only the first call does any
// work, even when it found nothing.
void registerFonts();
// The same over given places; what registerFonts does.
void registerFonts(const std::vector<std::filesystem::path>& places);
// Whether a registration put the brand face in place.
bool registered();

// Inter Bold at `pointSize`; the bold application font when it is missing.
QFont brandFont(double pointSize);

// Tests: registration may run again.
void resetForTests();

}  // namespace tavrel::app::BrandFont
