#pragma once

#include <string>
#include <string_view>

namespace tavrel::Product {

// The name the application presents itself under, read wherever a text or
// mark carries it.
inline constexpr std::string_view defaultName = "Tavrel";

// Any thread, any time.
std::string name();
// Set once by the entry point during start-up, before anything reads it.
void setName(std::string_view name);
// Back to the default name, for tests.
void resetName();

}  // namespace tavrel::Product
