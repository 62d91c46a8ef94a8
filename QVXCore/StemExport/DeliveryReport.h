#pragma once

#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/StemExport/StemFile.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::DeliveryReport {

// Sections the export run adds to a delivery's "_DELIVERY-REPORT.md" in its
// notes folder. The first creates the file under "# Delivery — <title>"; a
// later one follows after a blank line. An empty list writes nothing.
// Best effort: nothing here fails an export or throws.

// "## What <receivers> ask for" and a table of the checks with their marks.
void appendAsks(const std::vector<StemCheck>& checks, DeliveryTarget target, const std::filesystem::path& folder,
                std::string_view title);
// "## <heading>" and one bullet per line, written as given.
void appendSection(std::string_view heading, const std::vector<std::string>& lines,
                   const std::filesystem::path& folder, std::string_view title);
// "## Warnings", and one "- ⚠️ " bullet per warning without "Warning — ".
void appendWarnings(const std::vector<std::string>& warnings, const std::filesystem::path& folder,
                    std::string_view title);

}  // namespace tavrel::DeliveryReport
