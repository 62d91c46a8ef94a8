#include "Sources/HarrowdeskDiagnostics/Update/UpdateCommandLine.h"

#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Update/ReleaseFeed.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <fmt/format.h>

#include <memory>

namespace tavrel::app::UpdateCommandLine {

namespace {

void line(std::ostream& out, const std::string& text) {
    out << text << '\n';
    out.flush();
}

std::string failureText(const Update::AppUpdate::Failure& failure) {
    using Kind = Update::AppUpdate::Failure::Kind;
    switch (failure.kind) {
        case Kind::checksum: return fmt::format("checksum(expected: \"{}\", got: \"{}\")", failure.expected, failure.got);
        case Kind::size: return fmt::format("size(expected: {}, got: {})", failure.expected, failure.got);
        case Kind::signature: return fmt::format("signature(\"{}\")", failure.text);
        case Kind::wrongApp: return fmt::format("wrongApp(\"{}\")", failure.text);
        case Kind::notWritable: return fmt::format("notWritable(\"{}\")", failure.text);
        case Kind::tool: return fmt::format("tool(\"{}\")", failure.text);
        case Kind::noAppInside: return "noAppInside";
        case Kind::system: return fmt::format("system(\"{}\")", failure.text);
    }
    return failure.text;
}

int catalogSelfTest(UpdateModel& model, std::ostream& out, const Pump& pump) {
    auto finished = std::make_shared<std::optional<std::expected<Update::ProductCatalog, Update::FeedError>>>();
    const auto& env = model.environment();
    env.background([finished, feed = Update::ReleaseFeed(env.feed.value_or(env.defaultFeed)), transport = env.transport] {
        auto answer = feed.catalog(*transport);
        MainQueue::post([finished, answer = std::move(answer)] { *finished = answer; });
    });
    while (!*finished) pump(slice);
    const auto& answer = **finished;
    if (!answer) {
        line(out, "FAIL: " + answer.error().description);
        return 0;
    }
    for (const auto& product : answer->products)
        line(out, fmt::format("{} · {} · release {} · image {} · buy {}", product.slug,
                              product.kind == Update::CatalogProduct::Kind::plugIn ? "plug-in" : "app",
                              product.release ? product.release->version : "none", product.image.value_or("none"),
                              product.buy.value_or("none")));
    return 0;
}

int updateSelfTest(const std::vector<std::string>& arguments, UpdateModel& model, std::ostream& out, const Pump& pump) {
    const auto& env = model.environment();
    line(out, fmt::format("running {} from {}", env.current, env.installFolder.string()));
    if (!env.feed) {
        line(out, "FAIL: no feed");
        return 0;
    }
    auto checked = std::make_shared<bool>(false);
    model.check(true, [&model, checked, &out] {
        *checked = true;
        if (const auto* available = std::get_if<UpdateModel::Available>(&model.phase())) {
            const auto& release = available->release;
            std::string notes = "[";
            for (std::size_t i = 0; i < release.notes.size(); ++i)
                notes += (i ? ", \"" : "\"") + release.notes[i] + "\"";
            notes += "]";
            line(out, fmt::format("offered {} ({} bytes, notes: {})", release.version,
                                  release.mac ? release.mac->size : 0, notes));
            model.download();
        }
    });

    const auto deadline = platform::clock().deadlineAfter(selfTestLimit);
    std::optional<int64_t> tenthsShown;
    bool verifyingShown = false;
    while (platform::clock().monotonicNow() < deadline) {
        pump(slice);
        const auto& phase = model.phase();
        if (const auto* downloading = std::get_if<UpdateModel::Downloading>(&phase)) {
            if (downloading->total > 0) {
                const int64_t tenths = int64_t(double(downloading->done) / double(downloading->total) * 10);
                if (tenths != tenthsShown) {
                    line(out, fmt::format("downloading {}/{}", downloading->done, downloading->total));
                    tenthsShown = tenths;
                }
            }
        } else if (std::holds_alternative<UpdateModel::Verifying>(phase)) {
            if (!verifyingShown) line(out, "checking size, SHA-256 and signature");
            verifyingShown = true;
        } else if (const auto* ready = std::get_if<UpdateModel::Ready>(&phase)) {
            line(out, fmt::format("staged {} at {}", ready->release.version, ready->staged.string()));
            const bool relaunch = DispatchChain::holds(arguments, "--update-relaunch");
            auto launched = Update::AppUpdate::launchSwap(env.pid, ready->staged, env.installFolder,
                                                          relaunch ? env.relaunch : std::nullopt, env.updatesFolder);
            if (!launched) {
                line(out, "FAIL: " + failureText(launched.error()));
                return 1;
            }
            line(out, "swap started; quitting");
            return 0;
        } else if (const auto* failed = std::get_if<UpdateModel::Failed>(&phase)) {
            line(out, "FAIL: " + failed->sentence);
            return 1;
        } else if (std::holds_alternative<UpdateModel::UpToDate>(phase) && *checked) {
            line(out, "up to date — nothing offered");
            return 2;
        }
    }
    line(out, "FAIL: timed out in " + UpdateModel::describe(model.phase()));
    return 1;
}

}  // namespace

void pumpMainQueue(platform::Seconds slice) {
    MainQueue::drain();
    MainScheduler::runDue();
    platform::clock().sleep(slice);
}

std::optional<int> handle(const std::vector<std::string>& arguments, UpdateModel& model, std::ostream& out,
                          const Pump& pump) {
    if (DispatchChain::holds(arguments, "--catalog-selftest")) return catalogSelfTest(model, out, pump);
    if (DispatchChain::holds(arguments, "--update-selftest")) return updateSelfTest(arguments, model, out, pump);
    return std::nullopt;
}

}  // namespace tavrel::app::UpdateCommandLine
