// The small shared values of the project library and the product name.

#include "QVXCore/Projects/Product.h"
#include "QVXCore/Projects/ProjectLibrary.h"
#include "QVXCore/Projects/ProjectPreview.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

TEST(ProjectValuesTest, OpenResultsAreEqualByCaseAndSentence) {
    using ProjectLibrary::OpenResult;
    EXPECT_EQ(OpenResult::opened(), OpenResult::opened());
    EXPECT_EQ(OpenResult::failed("Logic did not answer."), OpenResult::failed("Logic did not answer."));
    EXPECT_NE(OpenResult::failed("Logic did not answer."), OpenResult::failed("Logic is not installed."));
    EXPECT_NE(OpenResult::failed(""), OpenResult::opened());
}

TEST(ProjectValuesTest, ASummaryStartsWithoutACloudServiceAndAPreviewKnowsItsImage) {
    ProjectSummary summary("/M/Song.logicx", "Song", {}, 12, 120.0, "C major", 3, "Logic Pro 11.1", 4096,
                           DAWKind::logic);
    EXPECT_FALSE(summary.onlineIn.has_value());
    ProjectPreview preview;
    preview.summary = summary;
    EXPECT_FALSE(preview.hasWindowImage());
    preview.windowImageURL = "/M/Song.logicx/Resources/WindowImage.jpg";
    EXPECT_TRUE(preview.hasWindowImage());
    summary.onlineIn = CloudFolders::Service::dropbox;
    EXPECT_NE(preview.summary, summary);
}

class ProductTest : public ::testing::Test {
protected:
    void TearDown() override { Product::resetName(); }
};

TEST_F(ProductTest, TheNameIsTavrelUntilTheEntryPointSetsAnother) {
    EXPECT_EQ(Product::name(), "Tavrel");
    Product::setName("Brisolt");
    EXPECT_EQ(Product::name(), "Brisolt");
    Product::resetName();
    EXPECT_EQ(Product::name(), "Tavrel");
}

}  // namespace
}  // namespace tavrel::test
