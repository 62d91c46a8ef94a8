#pragma once

#include <filesystem>

// Where delivery notes and delivery reports are kept.
namespace tavrel::DeliveryNotes {

// "Tavrel/Delivery Reports" in the product's support folder unless the entry
// point moved it (a check run keeps them in the temporary folder).
std::filesystem::path root();
void setRoot(std::filesystem::path folder);
// Back to the default; tests only.
void resetRoot();

}  // namespace tavrel::DeliveryNotes
