#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavrel::CloudFolders {

// The cloud services whose sync folders may hold projects, in this order.
// Stored as the raw value.
enum class Service { dropbox, googleDrive };

// "dropbox", "googleDrive".
constexpr std::string_view rawValue(Service service) { return service == Service::dropbox ? "dropbox" : "googleDrive"; }

inline constexpr std::array<Service, 2> allServices{Service::dropbox, Service::googleDrive};

// "Dropbox", "Google Drive".
constexpr std::string_view displayName(Service service) {
    return service == Service::dropbox ? "Dropbox" : "Google Drive";
}

// The page that offers the service's desktop application.
constexpr std::string_view installPage(Service service) {
    return service == Service::dropbox ? "https://www.dropbox.com/install" : "https://www.google.com/drive/download/";
}

// Exact and case-sensitive; none for any other text.
constexpr std::optional<Service> serviceFromRawValue(std::string_view raw) {
    if (raw == "dropbox") return Service::dropbox;
    if (raw == "googleDrive") return Service::googleDrive;
    return std::nullopt;
}

}  // namespace tavrel::CloudFolders
