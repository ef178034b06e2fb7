/*
 * Checks that every model record in the shipped data folder loads with its picture and hot map,
 * and that each enabled key reaches its own hot spot by its row among the enabled keys. The
 * fixture points the global AppPath at the data folder's parent before loading and puts it back
 * afterwards. ForgetModelFile runs on both sides of that change. The second test builds a small
 * layout in memory, so it needs no data files.
 */
#include <gtest/gtest.h>

#include "ControlsTestApp.h"
#include "codedata/ModelFile.h"
#include "controls/HotImage.h"
#include "lib/RemoteLayout.h"
#include "platform/AppPaths.h"

namespace irt {
namespace {

class ShippedPictures : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestApp();
        // AppPath is global, so it is kept here and restored in TearDown so that later tests see
        // the path they started with.
        saved = AppPath;
        AppPath = std::string(IRT_DATA_DIR) + "/../";
        ForgetModelFile();
        ASSERT_TRUE(LoadModelRecords(models, true));
        ASSERT_FALSE(models.empty());
    }
    void TearDown() override {
        AppPath = saved;
        ForgetModelFile();
    }
    std::string saved;
    TMyModelRecords models;
};

TEST_F(ShippedPictures, EveryKeyOfThePictureLeadsToItsRow) {
    for (const auto& m : models) {
        SCOPED_TRACE(m.ModelName.str());
        ASSERT_GT(m.PictureSize, 0);
        THotImage image;
        std::string hmt = std::string(IRT_DATA_DIR) + "/" + HotMapFileName(m.ModelId);
        ASSERT_TRUE(image.LoadModelPicture(m.Data, hmt));
        ASSERT_TRUE(image.HotMapLoaded());
        // A shift spot exists exactly when the model has double pages.
        EXPECT_EQ(image.ShiftSpotIndex >= 0, m.DoublePages);
        const QImage& pic = image.Picture();
        int32_t row = 0;
        for (size_t i = 0; i < m.KeyCount; ++i) {
            const TModelKey& key = m.Keys[i];
            // A disabled key takes no row, so the enabled keys are numbered 1, 2, 3 with no gaps.
            if (key.Disabled == 1) continue;
            ++row; // the key's row among the enabled keys
            int32_t index = image.HotSpots.IndexOfKey(row);
            ASSERT_GE(index, 0) << key.Name.str();
            const TSpot& spot = *image.HotSpots.GetSpot(index);
            EXPECT_EQ(spot.Rec.Hint, key.Name.str());
            SpotRect b = spot.GetBounds();
            // For example, bounds with Left 10 and Width 40 give a centre x of 30.
            QPoint centre(b.Left + b.Width() / 2, b.Top + b.Height() / 2);
            // A click anywhere on the key lands on this spot.
            EXPECT_EQ(image.SpotAtControlPoint(centre), &spot) << key.Name.str();
            EXPECT_EQ(image.SpotAtControlPoint(QPoint(b.Left + 2, b.Top + 2)), &spot) << key.Name.str();
            // The picture has a light key there, with its dark name in the middle.
            EXPECT_GT(QColor(pic.pixel(b.Left + 3, b.Bottom - 4)).lightness(), 200) << key.Name.str();
            EXPECT_LT(QColor(pic.pixel(b.Left - 1, centre.y())).lightness(), 100) << key.Name.str();
        }
        // Every enabled key has one spot, and a double-page model adds one more for the shift key.
        EXPECT_EQ(image.HotSpots.GetCount(), row + (m.DoublePages ? 1 : 0));
    }
}

TEST(RemoteLayout, KeysAreNumberedByRowAndTheSecondSetGetsAShiftKey) {
    TMyModelRecord m;
    m.KeyCount = 3;
    m.Keys[0].Name = "POWER";
    m.Keys[0].KeyIndex = 1;
    m.Keys[1].Name = "OFF";
    m.Keys[1].Disabled = 1;
    m.Keys[2].Name = "MUTE";
    m.Keys[2].KeyIndex = 2;
    m.DoublePages = true;
    // OFF is disabled and dropped, so the three entries are POWER, MUTE and the shift entry added
    // for DoublePages. MUTE keeps KeyIndex 2 as its KeyNumber, while its KeyId is 1.
    RemoteLayout l = LayoutRemote(m);
    ASSERT_EQ(l.Keys.size(), 3u);
    EXPECT_EQ(l.Keys[1].Name, "MUTE");
    EXPECT_EQ(l.Keys[1].KeyNumber, 2);
    EXPECT_EQ(l.Keys[1].KeyId, 1);
    EXPECT_TRUE(l.Keys[2].Shift);
    THotSpotRecords spots = HotSpotsOfLayout(l);
    EXPECT_EQ(spots[2].Kind, THotSpotRecord::KindShift);
    // Id 0x0A12 gives Model0A12.hmt: the id in hex with its leading zero kept.
    EXPECT_EQ(HotMapFileName(0x0A12), "Model0A12.hmt");
}

} // namespace
} // namespace irt
