#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What a local socket that only the user's own processes may use needs, on
// either end: a private folder, a private token file, the proof of knowing
// the token, and the check that the peer runs as the same user. The Live
// bridge and the plug-in hub share it.
namespace tavrel::PrivateSocket {

// The longest path the 108-byte address field takes with its zero byte,
// kept at the 104-byte field of the other platform the peers come from.
inline constexpr std::size_t pathLimit = 103;

// Of the given type, owned by the effective user and closed to group and
// others. A folder or file of another user, or one others may open, could be
// a trap for the token.
bool isPrivate(const struct stat& info, mode_t type);
// The same for a path, without following a last symbolic link.
bool isPrivatePath(const std::filesystem::path& path, mode_t type);

// Makes the folder (and missing parents) with 0700; an existing one must be
// a private folder (isPrivate). The error is a short text.
std::expected<void, std::string> makePrivateFolder(const std::filesystem::path& folder);

// The token, trimmed of white space; none when the file is missing, not a
// private regular file, larger than 64 KiB or not UTF-8. Opens without
// waiting, so a FIFO under the name cannot hold the caller.
std::optional<std::string> readToken(const std::filesystem::path& file);
// Writes the bytes as a 0600 file (0600 from the moment it exists) through
// a temporary file in the same folder and a rename.
bool writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

// Lowercase hexadecimal, two digits a byte.
std::string hexString(std::string_view bytes);
// `count` bytes from the secure random source, in hexadecimal.
std::string randomHex(std::size_t count);
// HMAC-SHA256 of the nonce's bytes keyed with the token's bytes, as 64
// lowercase hexadecimal digits.
std::string proof(std::string_view token, std::string_view nonce);
// Equal lengths, then every byte compared without stopping early.
bool sameProof(std::string_view expected, std::string_view received);

// The address for a socket path; none when the path does not fit.
std::optional<sockaddr_un> address(const std::filesystem::path& path);

// One line from a connected socket that sends a line at a time: reads in
// 64 KiB pieces until `buffer` holds a line end, then takes the line (without
// it) out of the buffer; what follows stays for the next call. A line longer
// than `limit` bytes, or as many bytes without a line end, fails `tooLong`
// and is dropped, so a peer cannot make the caller hold more than that.
enum class LineError { closed, failed, tooLong };
std::expected<std::string, LineError> readLine(int fd, std::string& buffer, std::size_t limit);

// Whether the process at the other end of a connected local socket runs as
// the user this process serves (SO_PEERCRED).
bool peerIsOwner(int fd);
// Tests stand in another user as the one served, to see peers refused.
void setServedUserForTests(std::optional<uid_t> user);

}  // namespace tavrel::PrivateSocket
