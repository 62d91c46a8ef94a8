#include "QVXCore/Strips/ChannelStripFile.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavrel {
namespace {

namespace CSF = ChannelStripFile;

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::uint32_t get32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A factory-like plug-in record: a text at 14, the block after it, then padding.
std::string pluginRecord(std::uint32_t identifier, int parameters, float first = 1.0f) {
    std::string record(40, '\0');
    record.replace(14, 9, "Old name");
    const std::size_t m = 40;
    record.resize(m + 16 + 4 * static_cast<std::size_t>(parameters) + 8, '\0');
    put32(record, m - 4, static_cast<std::uint32_t>(parameters + 1));
    record.replace(m, 8, "GAMETSPP");
    put32(record, m + 8, identifier);
    for (int i = 0; i < parameters; ++i)
        put32(record, m + 16 + 4 * static_cast<std::size_t>(i), std::bit_cast<std::uint32_t>(first + static_cast<float>(i)));
    put32(record, 0, static_cast<std::uint32_t>(record.size()));
    record[4] = 1;
    return record;
}

CSF::Frame frame(CSF::Kind kind) {
    CSF::Frame f{std::string(148, '\x07'), std::string(144, '\x05'), std::string(12, '\0')};
    put32(f.header, 0, 148);
    f.header[4] = static_cast<char>(CSF::rawValue(kind));
    f.header[5] = 0;
    put32(f.header, 8, 0x12341234);
    put32(f.names, 0, 144);
    put32(f.end, 0, 12);
    f.end[4] = f.end[5] = '\xFF';
    return f;
}

struct Factory {
    std::map<std::uint32_t, CSF::Frame> frames{{64, frame(CSF::Kind::audioTrack)}, {66, frame(CSF::Kind::aux)}};
    std::map<std::uint32_t, std::string> slots{{154, pluginRecord(154, 25)}, {236, pluginRecord(236, 44, 10)}};
};

CSF::Failure failureOf(const std::expected<std::string, CSF::Failure>& built) {
    EXPECT_FALSE(built.has_value());
    return built ? CSF::Failure{} : built.error();
}

TEST(ChannelStripFileTest, RefusesFilesWithoutAHeader) {
    const Factory factory;
    const auto empty = *CSF::build({}, CSF::Kind::aux, "S", "F", factory.frames, factory.slots);
    const auto noHeader = CSF::Failure::malformed("no header");
    EXPECT_EQ(CSF::read(empty.substr(0, 147)).error(), noHeader);
    std::string unmarked = empty;
    unmarked[8] = 0;
    EXPECT_EQ(CSF::read(unmarked).error(), noHeader);
    std::string overrun = empty;
    put32(overrun, 0, static_cast<std::uint32_t>(overrun.size() + 1));
    EXPECT_EQ(CSF::read(overrun).error().detail, "a record overruns the file");
    EXPECT_EQ(CSF::read(empty.substr(0, empty.size() - 12)).error().detail, "no end record");
    EXPECT_EQ(CSF::read(empty.substr(0, empty.size() - 5)).error().detail, "a record is cut short");
    std::string pointing = *CSF::build({{CSF::Plugin::compressor, {}}}, CSF::Kind::aux, "S", "F", factory.frames,
                                       factory.slots);
    put32(pointing, 140, 999);
    EXPECT_EQ(CSF::read(pointing).error().description(),
              "Not a channel strip setting: the header points at no record at 999.");
}

TEST(ChannelStripFileTest, AnEmptyStripIsAHeaderNamesAndEnd) {
    const Factory factory;
    const auto bytes = *CSF::build({}, CSF::Kind::aux, "Glue", "Tavrel", factory.frames, factory.slots);
    ASSERT_EQ(bytes.size(), 148u + 144 + 12);
    EXPECT_EQ(get32(bytes, 0), 148u);
    EXPECT_EQ(get32(bytes, 140), 0u);
    EXPECT_EQ(get32(bytes, 144), 148u);
    EXPECT_EQ(get32(bytes, 16), 148u + 144);
    const auto contents = *CSF::read(bytes);
    EXPECT_EQ(contents, (CSF::Contents{66, "Glue", "Tavrel", {}}));
}

TEST(ChannelStripFileTest, BuildingChecksNamesTemplatesAndIndices) {
    const Factory factory;
    const auto build = [&](std::vector<CSF::Slot> slots, std::string name, CSF::Kind kind = CSF::Kind::aux) {
        return CSF::build(slots, kind, name, "F", factory.frames, factory.slots);
    };
    EXPECT_TRUE(build({}, std::string(63, 'n')).has_value());
    EXPECT_EQ(failureOf(build({}, std::string(64, 'n'))), CSF::Failure::tooLong(std::string(64, 'n')));
    EXPECT_EQ(failureOf(build({{CSF::Plugin::compressor, {{25, 1.0f}}}}, "S")).description(),
              "Compressor has no parameter 25.");
    EXPECT_EQ(failureOf(build({{CSF::Plugin::compressor, {{-1, 1.0f}}}}, "S")),
              CSF::Failure::badParameter(CSF::Plugin::compressor, -1));
    EXPECT_TRUE(build({{CSF::Plugin::compressor, {{24, 1.0f}}}}, "S").has_value());
    EXPECT_EQ(failureOf(build({{CSF::Plugin::deEsser, {}}}, "S")).description(),
              "No setting of Logic's own on this Mac holds DeEsser.");
    EXPECT_EQ(failureOf(build({}, "S", CSF::Kind::master)), CSF::Failure::noTemplate("a channel strip of this kind"));
}

TEST(ChannelStripFileTest, ReadingABuiltStripGivesItBack) {
    const Factory factory;
    const std::vector<CSF::Slot> slots{{CSF::Plugin::channelEQ, {{0, -3.5f}, {43, 9.0f}}},
                                       {CSF::Plugin::compressor, {{9, 4.0f}}}};
    const auto bytes = *CSF::build(slots, CSF::Kind::audioTrack, "Lead Vocal", "Tavrel", factory.frames, factory.slots);
    const auto contents = *CSF::read(bytes);
    EXPECT_EQ(contents.kind, 64u);
    EXPECT_EQ(contents.name, "Lead Vocal");
    EXPECT_EQ(contents.folder, "Tavrel");
    ASSERT_EQ(contents.slots.size(), 2u);
    EXPECT_EQ(contents.slots[0].plugin, 236u);
    EXPECT_EQ(contents.slots[0].parameters.size(), 44u);
    EXPECT_EQ(contents.slots[0].parameters[0], -3.5f);
    EXPECT_EQ(contents.slots[0].parameters[1], 11.0f);  // kept from the template
    EXPECT_EQ(contents.slots[0].parameters[43], 9.0f);
    EXPECT_EQ(contents.slots[1].plugin, 154u);
    EXPECT_EQ(contents.slots[1].parameters[9], 4.0f);
    // The template's own text at 14 is cleared.
    const auto records = *CSF::records(bytes);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2].bytes.substr(14, 9), std::string(9, '\0'));
    EXPECT_EQ(get32(bytes, 16), records[4].offset);
}

TEST(ChannelStripFileTest, BlocksAndPluginSettingBytes) {
    std::string early = pluginRecord(154, 2);
    early.replace(4, 8, "GAMETSPP");
    EXPECT_EQ(CSF::block(early), std::nullopt);
    std::string oneWord = pluginRecord(154, 2);
    put32(oneWord, 36, 1);
    EXPECT_EQ(CSF::block(oneWord), std::nullopt);
    std::string cut = pluginRecord(154, 2);
    put32(cut, 36, 1000);
    EXPECT_EQ(CSF::block(cut), std::nullopt);
    EXPECT_EQ(CSF::find("", "abc"), std::nullopt);
    EXPECT_EQ(CSF::find("bc", "abc"), 1u);

    const Factory factory;
    const auto setting = *CSF::pluginSetting(CSF::Plugin::compressor, {{0, 7.0f}}, factory.slots);
    ASSERT_EQ(setting.size(), 28u + 4 * 25);
    EXPECT_EQ(get32(setting, 0), setting.size());
    EXPECT_EQ(setting.substr(12, 8), "GAMETSPP");
    EXPECT_EQ(std::bit_cast<float>(get32(setting, 28)), 7.0f);
    EXPECT_EQ(CSF::pluginSetting(CSF::Plugin::compressor, {{25, 0.0f}}, factory.slots).error().description(),
              "Compressor has no parameter 25.");
    EXPECT_EQ(CSF::pluginSetting(CSF::Plugin::deEsser, {}, factory.slots).error(), CSF::Failure::noTemplate("DeEsser"));
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ChannelStripFileTest, TemplatesAreHarvestedFromTheFactoryTree) {
    const Factory factory;
    const auto folder = test::testHome() / "Channel Strip Settings";
    std::filesystem::remove_all(folder);
    const auto strip = [&](CSF::Kind kind, std::vector<CSF::Slot> slots) {
        return *CSF::build(slots, kind, "S", "F", factory.frames, factory.slots);
    };
    writeFile(folder / "Track/08 Tools/02 Helper/PAD -10dB.cst", strip(CSF::Kind::audioTrack, {}));
    writeFile(folder / "Track/06 Voice/03 Male Voice/Male Rapper Vocals.cst",
              strip(CSF::Kind::audioTrack, {{CSF::Plugin::channelEQ, {}}}));
    // Not where the factory keeps it, so found by the walk; a hidden one is not.
    writeFile(folder / "Bus/Mine/Glue.cst", strip(CSF::Kind::aux, {{CSF::Plugin::compressor, {{0, 5.0f}}}}));
    writeFile(folder / ".Hidden/Master.cst", strip(CSF::Kind::aux, {}).replace(4, 1, 1, '\x46'));

    const auto found = *CSF::templates(folder, {CSF::Kind::audioTrack, CSF::Kind::aux},
                                       {CSF::Plugin::channelEQ, CSF::Plugin::compressor});
    EXPECT_EQ(found.frames.size(), 2u);
    EXPECT_EQ(found.frames.at(66).names.size(), 144u);
    ASSERT_TRUE(found.slots.contains(154));
    EXPECT_EQ(CSF::block(found.slots.at(154))->parameters[0], 5.0f);
    EXPECT_EQ(CSF::templates(folder, {CSF::Kind::master}, {}).error().description(),
              "No setting of Logic's own on this Mac holds a channel strip of kind 46.");
    EXPECT_EQ(CSF::templates(folder, {}, {CSF::Plugin::deEsser}).error(),
              CSF::Failure::noTemplate("DeEsser with 6 parameters"));
    EXPECT_EQ(CSF::factoryFolder(), "/Library/Application Support/Logic/Channel Strip Settings");
}

TEST(ChannelStripFileTest, CorpusProjectDataHoldsTheSameBlocks) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto data = corpus / "logic/GlitterBalloons.logicx/Alternatives/000/ProjectData";
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no GlitterBalloons project in the corpus";
    std::ifstream in(data, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Projects of this Logic hold newer blocks than the factory strips (28
    // Compressor and 46 Channel EQ parameters); the layout is the same.
    std::map<std::uint32_t, std::size_t> counts;
    for (std::size_t at = bytes.find("GAMETSPP"); at != std::string::npos; at = bytes.find("GAMETSPP", at + 1)) {
        if (at < 12) continue;
        const auto found = CSF::block(std::string_view(bytes).substr(at - 12));
        if (!found) continue;
        EXPECT_EQ(found->offset, 28u);
        if (found->plugin == 154) {
            EXPECT_EQ(get32(bytes, at - 12), 28 + 4 * found->parameters.size());
        }
        counts[found->plugin] = found->parameters.size();
    }
    EXPECT_EQ(counts[154], 28u);
    EXPECT_EQ(counts[236], 46u);
}

}  // namespace
}  // namespace tavrel
