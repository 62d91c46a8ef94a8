#pragma once

// Fixed distances shared by the shared views and the page bodies, in points.
namespace tavrel::app::PageMetrics {

// A page's content from the window's edges; the action bar's leading inset.
inline constexpr int inset = 48;
// Between the sections of a page.
inline constexpr int sectionGap = 44;
// Inside a boxed card.
inline constexpr int cardPadding = 22;
// Below a page header.
inline constexpr int headerGap = 32;
// The most width the stage gets.
inline constexpr int stageWidth = 900;
// The inspector column.
inline constexpr int inspectorWidth = 420;
// The rows of the settings pages.
inline constexpr int settingsWidth = 520;
// The session, sounds, presets and plug-ins pages.
inline constexpr int wideWidth = 1180;

}  // namespace tavrel::app::PageMetrics
