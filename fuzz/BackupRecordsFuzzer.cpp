// What a backup reads from outside: manifests (fetched or stored), the
// service's replies, and hash-cache files. Each gives a value or its own
// error; a manifest that decodes writes canonical bytes that decode to it
// again, and every path a restore accepts stays inside its folder.

#include "FuzzCheck.h"
#include "QVXCore/Backup/BackupClient.h"
#include "QVXCore/Backup/BackupManifest.h"
#include "QVXCore/Backup/BackupRestore.h"
#include "QVXCore/Backup/BackupServer.h"
#include "QVXCore/Support/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    const auto input = tavrel::fuzz::text(data, size);

    try {
        const auto manifest = BackupManifest::decode(input);
        const std::string bytes = manifest.canonicalJSON();
        check(Text::isValidUTF8(bytes));
        auto again = BackupManifest::decode(bytes);
        sortCanonically(again.files);
        auto sorted = manifest;
        sortCanonically(sorted.files);
        check(again.files.size() == sorted.files.size() && again.root == manifest.root);
        check(again.canonicalJSON() == bytes);
        for (const auto& file : manifest.files) {
            if (auto parts = BackupRestore::safeComponents(file.p)) {
                for (const auto& part : *parts) check(part != ".." && part != "." && !part.empty() && part.find('/') == std::string::npos);
            }
        }
    } catch (const BackupManifest::DecodeError&) {
    }

    const auto cache = BackupHashCache::fromBytes(input);
    check(BackupHashCache::fromBytes(cache.encoded()).entries.size() == cache.entries.size());

    const auto attempt = [](auto&& decode) {
        try {
            decode();
        } catch (const BackupServer::DecodeError& error) {
            check(*error.what() != '\0');
        }
    };
    attempt([&] {
        const auto list = BackupServer::List::decode(input);
        for (const auto& session : list.sessions) check(BackupServer::Session::fromJSON(session.toJSON()) == session);
    });
    attempt([&] {
        const auto detail = BackupServer::Detail::decode(input);
        (void)BackupServer::totals(detail.snapshots, detail.session.stored);
    });
    attempt([&] { (void)BackupServer::Posted::decode(input); });
    for (const auto& hash : BackupClient::missingHashes(input)) check(hash.size() == 64);
    check(Text::isValidUTF8(BackupClient::errorText(input)));
    return 0;
}
