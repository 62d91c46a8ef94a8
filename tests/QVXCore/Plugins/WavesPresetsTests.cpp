#include "QVXCore/Plugins/ProToolsPresets.h"
#include "QVXCore/Plugins/WavesPresets.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <map>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

std::string chunk(std::string header, std::string blocks) {
    return "<PresetChunkXMLTree version=\"3\"><Preset Name=\"x\" GenericType=\"G&T\"><PresetHeader>" + header +
           "</PresetHeader>" + blocks + "</Preset></PresetChunkXMLTree>";
}
const std::string header = "<PluginName>Comp</PluginName><PluginSubComp>CMP</PluginSubComp>";

// The attributes of every element, by element name, when the text parses as XML.
std::optional<std::map<std::string, std::map<std::string, std::string>>> parsedXML(const std::string& text) {
    using Elements = std::map<std::string, std::map<std::string, std::string>>;
    Elements elements;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &elements);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& element = (*static_cast<Elements*>(data))[name];
        for (; *attributes; attributes += 2) element[attributes[0]] = attributes[1];
    });
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed) return std::nullopt;
    return elements;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(WavesPresetsTest, TheFileIsFifteenIndentedLines) {
    const auto found = *WavesPresets::preset(
        chunk(header + "<PluginVersion>1.2</PluginVersion>",
              "<PresetData Setup=\"SETUP_B\"><Parameters Type=\"RealWorld\">9</Parameters></PresetData>"
              "<PresetData Setup=\"SETUP_A\"><Parameters Type=\"RealWorld\">1  2\t 3</Parameters>"
              "<PluginSpecificXMLData a=\"1\"/></PresetData>"),
        "A&\"B");
    const auto text = lines(found.file);
    ASSERT_EQ(text.size(), 15u);
    const int indents[] = {0, 0, 4, 8, 12, 12, 12, 12, 8, 8, 12, 12, 8, 4, 0};
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(text[i].find_first_not_of(' '), static_cast<std::size_t>(indents[i])) << text[i];
    EXPECT_EQ(found.file.back(), '\n');
    EXPECT_EQ(text[2], "    <Preset Name=\"A&amp;&quot;B\" GenericType=\"G&amp;T\">");
    EXPECT_EQ(text[9], "        <PresetData Setup=\"CURRENT\" SetupName=\"A&amp;&quot;B\">");
    EXPECT_EQ(found.parameters, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(text[11], "            <PluginSpecificXMLData a=\"1\"/>");
    EXPECT_EQ(found.version, "1.2");
    // An XML reader gets the name back as it was.
    const auto xml = parsedXML(found.file);
    ASSERT_TRUE(xml) << found.file;
    EXPECT_EQ(xml->at("Preset").at("Name"), "A&\"B");
    EXPECT_EQ(xml->at("PresetData").at("SetupName"), "A&\"B");
    EXPECT_EQ(xml->at("Preset").at("GenericType"), "G&T");

    // No match for the active setup: the first block; no specific data: an empty element.
    const auto first = *WavesPresets::preset(
        chunk(header + "<ActiveSetup>SETUP_C</ActiveSetup>",
              "<PresetData Setup=\"SETUP_B\"><Parameters>9</Parameters></PresetData>"),
        "P");
    EXPECT_EQ(first.parameters, std::vector<std::string>{"9"});
    EXPECT_NE(first.file.find("            <PluginSpecificXMLData />\n"), std::string::npos);
    EXPECT_NE(first.file.find("<PluginVersion></PluginVersion>"), std::string::npos);
    EXPECT_EQ(WavesPresets::preset(chunk("<PluginName>Comp</PluginName>", "<PresetData ><Parameters>1</Parameters></PresetData>"), "P"),
              std::nullopt);
}

// The chunk's names are XML text: read as what they say and escaped once
// as written, so a file read back as a chunk gives the same names.
TEST(WavesPresetsTest, NamesWithMarkupCharactersComeBackAsTheyWere) {
    const std::string name = "A & <B> \"C\" 'D'";
    const auto found = WavesPresets::preset(
        "<PresetChunkXMLTree version=\"3\"><Preset Name=\"x\" GenericType=\"G&amp;T &apos;q&apos; &#233;\">"
        "<PresetHeader><PluginName>R&amp;D &lt;Comp&gt; &quot;X&quot; &apos;Y&apos; &#x2013;</PluginName>"
        "<PluginSubComp>A&amp;B</PluginSubComp><PluginVersion>1&amp;2 &bogus; &#0; &</PluginVersion></PresetHeader>"
        "<PresetData Setup=\"SETUP_A\"><Parameters Type=\"RealWorld\">1 2</Parameters></PresetData>"
        "</Preset></PresetChunkXMLTree>",
        name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->plugin, "R&D <Comp> \"X\" 'Y' \u2013");
    EXPECT_EQ(found->subComponent, "A&B");
    EXPECT_EQ(found->version, "1&2 &bogus; &#0; &");
    EXPECT_EQ(found->genericType, "G&T 'q' \u00E9");
    const auto text = lines(found->file);
    ASSERT_EQ(text.size(), 15u);
    EXPECT_EQ(text[4], "            <PluginName>R&amp;D &lt;Comp&gt; &quot;X&quot; 'Y' \u2013</PluginName>");
    EXPECT_EQ(text[5], "            <PluginSubComp>A&amp;B</PluginSubComp>");

    const auto xml = parsedXML(found->file);
    ASSERT_TRUE(xml) << found->file;
    EXPECT_EQ(xml->at("Preset").at("Name"), name);
    EXPECT_EQ(xml->at("PresetData").at("SetupName"), name);
    EXPECT_EQ(xml->at("Preset").at("GenericType"), found->genericType);

    // The written file, stored back as a plug-in's chunk.
    std::string again = found->file;
    for (std::size_t at; (at = again.find("PresetXMLTree")) != std::string::npos;)
        again.replace(at, 13, "PresetChunkXMLTree");
    const auto back = WavesPresets::preset(again, name);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *found);
}

TEST(WavesPresetsTest, WavesAndJuceStatesInOneFileAndTheirWrites) {
    using Dictionary = Plist::Value::Dictionary;
    const std::string waves = chunk(header, "<PresetData Setup=\"SETUP_A\"><Parameters>1</Parameters></PresetData>");
    const std::string bytes =
        Plist::Value(Dictionary{{"manufacturer", "KJWV"}, {"type", "aufx"}, {"subtype", "CMP1"},
                                {"Waves_XPst", Plist::Value::Data{waves}}})
            .xml() +
        Plist::Value(Dictionary{{"manufacturer", "Manu"}, {"type", "aufx"}, {"subtype", "Prod"},
                                {"jucePluginState", Plist::Value::Data{"J"}}})
            .xml();
    const auto found = WavesPresets::presets(bytes, "Lead");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(ProToolsPresets::presets(bytes).size(), 1u);

    const fs::path root = test::testHome() / "Waves";
    fs::remove_all(root);
    const auto written = *WavesPresets::write({found[0], found[0]}, "Lead", root);
    EXPECT_EQ(written[0].url, root / "Comp User Presets/Lead.xps");
    EXPECT_EQ(written[1].url, root / "Comp User Presets/Lead 2.xps");
    EXPECT_EQ(Files::read(written[0].url), found[0].file);
    for (const auto& file : written) EXPECT_TRUE(parsedXML(*Files::read(file.url))) << file.url;
    auto climbing = found[0];
    climbing.plugin = "../../Escaped";
    const auto out = *WavesPresets::write({climbing}, "..", root);
    EXPECT_EQ(out[0].url, root / "..-..-Escaped User Presets/-.xps");
}

TEST(WavesPresetsTest, CorpusSSLChannelPreset) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto xps = Files::read(corpus / "presets/xps/SSLChannel Settings.xps");
    if (!xps) GTEST_SKIP() << "no SSLChannel presets";
    const auto end = xps->find("</Preset>") + 9;
    const std::string first = xps->substr(xps->find("<Preset "), end - xps->find("<Preset "));
    const auto wrapped = [](const std::string& inner) {
        return "<PresetChunkXMLTree version=\"2\">" + inner + "</PresetChunkXMLTree>";
    };
    EXPECT_EQ(WavesPresets::preset(wrapped(first), "P"), std::nullopt);  // no PluginSubComp
    std::string withSub = first;
    withSub.insert(withSub.find("</PluginName>") + 13, "<PluginSubComp>SLCH</PluginSubComp>");
    const auto found = *WavesPresets::preset(wrapped(withSub), "P");
    EXPECT_EQ(found.plugin, "SSLChannel");
    EXPECT_EQ(found.version, "9.1.0.9");
    ASSERT_FALSE(found.parameters.empty());
    EXPECT_EQ(found.parameters.front(), "-20");
    EXPECT_EQ(found.parameters.back(), "0");
    const auto xml = parsedXML(found.file);
    ASSERT_TRUE(xml) << found.file;
    EXPECT_EQ(xml->at("PluginSubComp").size(), 0u);
}

}  // namespace
}  // namespace tavrel
