#include "Platform/SimulatedLogic/LogicBounceRun.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace fs = std::filesystem;

void writeUpTo(BounceOutput& out, int64_t end) {
    if (!out.writer) {
        if (out.makesFolder) {
            std::error_code error;
            fs::create_directories(out.path.parent_path(), error);
        }
        auto writer = AudioFileWriter::create(out.path, out.format);
        if (!writer) return;
        out.writer.emplace(std::move(*writer));
    }
    auto buffer = AudioBuffer::make(out.format.channels, 4096);
    while (buffer && out.written < end) {
        const int64_t n = std::min<int64_t>(4096, end - out.written);
        for (int c = 0; c < out.format.channels; ++c) {
            const auto& channel = out.audio[static_cast<std::size_t>(c)];
            for (int64_t i = 0; i < n; ++i) {
                const auto at = static_cast<std::size_t>(out.written + i);
                buffer->channel(c)[i] = at < channel.size() ? channel[at] : 0.0f;
            }
        }
        buffer->setFrameLength(n);
        if (!out.writer->write(*buffer)) return;
        out.written += n;
    }
}

std::vector<std::string> finish(BounceJob& job) {
    std::vector<std::string> listed;
    for (auto& out : job.outputs) {
        if (out.writer) (void)out.writer->close();
        out.writer.reset();
        listed.push_back(out.listedAs);
    }
    return listed;
}

void discard(BounceJob& job) {
    for (auto& out : job.outputs) {
        if (out.writer) (void)out.writer->close();
        out.writer.reset();
        std::error_code error;
        fs::remove(out.path, error);
    }
}

int openProgress(Host& host, const std::string& label) {
    SimulatedLogic::BounceSpec window;
    window.texts = {"Bouncing \u201C" + label + "\u201D", "Press Command-Period to stop."};
    return host.openBounce(window);
}

bool waitsForAnswer(Host& host, BounceJob& job, const std::optional<std::string>& question) {
    if (job.question && host.findDialog(job.question)) return true;
    if (!question || job.asked || job.part != 1) return false;
    job.asked = true;
    job.question =
        host.openDialog({.kind = SimulatedLogic::DialogSpec::Kind::dialog, .texts = {*question}, .modal = true});
    if (auto* dialog = host.findDialog(job.question)) {
        host.addButton(*dialog, "Cancel", {}, true);
        host.addButton(*dialog, "Replace", {}, true);
    }
    host.refresh();
    return true;
}

std::string valueText(const MemoryAXNode::Ptr& node) {
    if (!node || !node->isValid()) return {};
    if (auto text = node->getAs<std::string>("AXValue")) return *text;
    if (auto number = node->getAs<double>("AXValue")) return fmt::format("{}", *number);
    return {};
}

std::map<std::string, std::string> readSettings(const Controls& controls) {
    std::map<std::string, std::string> settings;
    for (const auto& [title, weakNode] : controls) settings[title] = valueText(weakNode.lock());
    return settings;
}

}  // namespace tavrel::platform::simlogic
