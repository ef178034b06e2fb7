/*
 * Tests the hot-map reader and writer, the spot shapes built from it, and the THotImage widget
 * that draws spots over a picture and takes clicks on them. MapBytes writes raw map bytes field by
 * field, so each test can build valid, overlapping, old-layout, masked or damaged files.
 * ParseHotMap and THotSpots read those bytes back. THotImage loads a picture together with a map
 * file and holds the spots to the picture's size.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>
#include <cstring>

#include "ControlsTestApp.h"
#include "codedata/HotMapFile.h"
#include "controls/ControlPalette.h"
#include "controls/HotImage.h"
#include "support/TempDir.h"

namespace irt {
namespace {

// Builders of hot-map bytes, field by field.
struct MapBytes {
    ByteWriter w;
    // Every map starts with four magic bytes; a different word must be rejected.
    MapBytes(const char* magic = "HMAP") { w.bytes(magic, 4); }
    MapBytes& i32(int32_t v) { w.i32(v); return *this; }
    MapBytes& u8(uint8_t v) { w.u8(v); return *this; }
    MapBytes& text(const char* s) { w.bytes(s, std::strlen(s)); return *this; }
    // Key number, kind, colours, enabled, hint.
    MapBytes& head(int32_t key, int32_t kind = 0, uint8_t enabled = 1, const char* hint = "K") {
        i32(key).i32(kind).i32(0xFF00).i32(0xFF00FF).u8(enabled).i32(int32_t(std::strlen(hint))).text(hint);
        return *this;
    }
    MapBytes& rect(int32_t key, int32_t l, int32_t t, int32_t r, int32_t b, int32_t kind = 0, uint8_t enabled = 1) {
        // A leading shape byte of 1 marks a rectangle, followed by left, top, right and bottom.
        u8(1).head(key, kind, enabled).i32(l).i32(t).i32(r).i32(b);
        return *this;
    }
    Bytes bytes() { return w.data(); }
};

TEST(HotMapFile, RectangleExcludesItsRightAndBottomEdges) {
    THotSpots spots;
    // Here a first value of 0 is followed by the spot count. IndexOfPoint returns the spot's
    // index, 0, not its key, 7.
    ASSERT_TRUE(spots.LoadFromBytes(MapBytes().i32(0).i32(1).rect(7, 10, 20, 30, 40).bytes()));
    struct Case {
        int x, y;
        int32_t expected;
    } cases[] = {{10, 20, 0}, {29, 39, 0}, {30, 25, -1}, {15, 40, -1}, {9, 25, -1}};
    for (const auto& c : cases) EXPECT_EQ(spots.IndexOfPoint({c.x, c.y}), c.expected) << c.x << "," << c.y;
}

TEST(HotMapFile, OverlappingSpotsHitTheFirstEnabledOne) {
    THotSpots spots;
    ASSERT_TRUE(spots.LoadFromBytes(MapBytes()
                                        .i32(0).i32(3)
                                        .rect(1, 0, 0, 50, 50, 0, 0) // disabled: never hit
                                        .rect(2, 0, 0, 50, 50)
                                        .rect(3, 0, 0, 50, 50)
                                        .bytes()));
    // The disabled spot 0 is skipped even though it comes first, so (5, 5) hits spot 1. IndexOfKey
    // still finds key 3 at index 2.
    EXPECT_EQ(spots.IndexOfPoint({5, 5}), 1);
    EXPECT_EQ(spots.IndexOfKey(3), 2);
}

TEST(HotMapFile, OldLayoutGivesPolygons) {
    MapBytes m;
    // A non-zero first value is read as the spot count of the older layout. Its spots have no
    // shape byte and come back as polygons; each one here is the triangle (0,0), (20,0), (0,20).
    m.i32(5);
    for (int k = 0; k < 5; ++k) m.head(k + 1).i32(3).i32(0).i32(0).i32(20).i32(0).i32(0).i32(20);
    THotSpots spots;
    ASSERT_TRUE(spots.LoadFromBytes(m.bytes()));
    ASSERT_EQ(spots.GetCount(), 5);
    EXPECT_EQ(spots.GetSpot(4)->Rec.Shape, THotSpotRecord::ShapePolygon);
    EXPECT_EQ(spots.IndexOfPoint({2, 2}), 0);
    // (18, 18) lies past the hypotenuse, where x + y = 20.
    EXPECT_EQ(spots.IndexOfPoint({18, 18}), -1); // beyond the diagonal
    // Bounds run one past the largest point, so a triangle reaching 20 gives right and bottom 21.
    EXPECT_EQ(spots.GetSpot(0)->GetBounds(), (SpotRect{0, 0, 21, 21}));
}

TEST(HotMapFile, MaskItemsOfEverySize) {
    struct Case {
        int32_t itemSize;
        int32_t expectedX;
    } cases[] = {{8, 0}, {16, 5}, {20, 5}};
    for (const auto& c : cases) {
        MapBytes m;
        // Writes two spots, then the MASK section: the item size, the value 3, then three items.
        m.i32(0).i32(2).rect(1, 0, 0, 5, 5).rect(2, 0, 0, 5, 5).text("MASK").i32(c.itemSize).i32(3);
        m.i32(-1);                       // consumes only its index
        m.i32(1).u8(0xFF).i32(4).i32(6); // 8 bytes of offsets
        // Fills the item's bytes from 8 onward. At sizes 16 and 20 the first of these is 5,
        // expected as the third offset. The 0x77 bytes past 16 leave the offsets unchanged. At
        // size 8 there are none, and the third offset is 0.
        for (int32_t i = 8; i < c.itemSize; ++i) m.u8(i < 16 ? (i == 8 ? 5 : 0) : 0x77);
        m.i32(9).u8(1); // a spot that does not exist: dropped
        for (int32_t i = 0; i < c.itemSize; ++i) m.u8(0);
        THotSpotRecords spots;
        ASSERT_TRUE(ParseHotMap(m.bytes(), spots)) << c.itemSize;
        ASSERT_TRUE(spots[1].HasMask);
        EXPECT_FALSE(spots[0].HasMask);
        EXPECT_EQ(spots[1].Mask.Flags, 3);
        EXPECT_EQ(spots[1].Mask.Offsets[0], 4);
        EXPECT_EQ(spots[1].Mask.Offsets[1], 6);
        EXPECT_EQ(spots[1].Mask.Offsets[2], c.expectedX);
    }
}

TEST(HotMapFile, DamagedFilesFailWithoutSpots) {
    Bytes good = MapBytes().i32(0).i32(2).rect(1, 0, 0, 5, 5).rect(2, 0, 0, 5, 5).bytes();
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"bad magic", MapBytes("HMAX").i32(0).i32(0).bytes()},
        {"empty", {}},
        {"cut inside a spot", Bytes(good.begin(), good.end() - 3)},
        {"hint longer than the file", MapBytes().i32(0).i32(1).u8(1).i32(1).i32(0).i32(0).i32(0).u8(1).i32(1000).i32(0).i32(0).i32(0).i32(0).bytes()},
        {"negative hint length", MapBytes().i32(0).i32(1).u8(1).i32(1).i32(0).i32(0).i32(0).u8(1).i32(-4).i32(0).i32(0).i32(0).i32(0).bytes()},
        {"point count beyond the file", MapBytes().i32(0).i32(1).u8(0).head(1).i32(0x10000000).bytes()},
        {"spot count beyond the file", MapBytes().i32(0).i32(0x7FFFFFFF).bytes()},
        {"old count beyond the file", MapBytes().i32(1000).bytes()},
        {"unknown shape", MapBytes().i32(0).i32(1).u8(9).head(1).i32(0).i32(0).i32(1).i32(1).bytes()},
        {"cut mask section", MapBytes().i32(0).i32(1).rect(1, 0, 0, 5, 5).text("MASK").i32(16).i32(2).i32(0).bytes()},
        {"negative mask size", MapBytes().i32(0).i32(1).rect(1, 0, 0, 5, 5).text("MASK").i32(-1).i32(1).bytes()},
    };
    // Each damaged map, whether it has a bad magic word or a count or length reaching past the
    // end, must fail and leave no partial spots.
    for (const auto& c : cases) {
        THotSpotRecords spots;
        EXPECT_FALSE(ParseHotMap(c.bytes, spots)) << c.what;
        EXPECT_TRUE(spots.empty()) << c.what;
    }
    // Anything after the spots other than a mask section ends the reading.
    Bytes tail = good;
    tail.insert(tail.end(), {'J', 'U', 'N', 'K', 1, 2});
    THotSpotRecords spots;
    EXPECT_TRUE(ParseHotMap(tail, spots));
    EXPECT_EQ(spots.size(), 2u);
}

TEST(HotMapFile, WrittenMapsReadBackEqual) {
    THotSpotRecords spots(3);
    spots[0].Shape = THotSpotRecord::ShapeRectangle;
    spots[0].Points = {1, 2, 3, 4};
    // A hint with bytes above 0x7F must come back byte for byte.
    spots[0].Hint = "\xB5\xE7\xD4\xB4"; // code page 936 text
    spots[1].Shape = THotSpotRecord::ShapePolygon;
    spots[1].Points = {0, 0, 10, 0, 5, 9};
    spots[1].Kind = THotSpotRecord::KindShift;
    spots[1].HasMask = true;
    spots[1].Mask = {2, {1, 2, 3, 4}};
    spots[2].Shape = THotSpotRecord::ShapeEllipse;
    spots[2].Points = {0, 0, 20, 10};
    spots[2].Enabled = 0;
    THotSpotRecords back;
    ASSERT_TRUE(ParseHotMap(WriteHotMap(spots), back));
    // Shape, points, kind, mask and enabled state all survive a write followed by a parse.
    EXPECT_EQ(back, spots);
}

TEST(HotSpot, EllipseHoldsItsCentreNotItsCorners) {
    TSpot s(THotSpotRecord::ShapeEllipse);
    s.Rec.Points = {0, 0, 20, 10};
    // Only the inside of the curve within the 20 x 10 box counts: the centre (10, 5) hits, while
    // (0, 0) and (19, 9) miss.
    EXPECT_TRUE(s.ContainsPoint({10, 5}));
    EXPECT_FALSE(s.ContainsPoint({0, 0}));
    EXPECT_FALSE(s.ContainsPoint({19, 9}));
}

class HotImageTest : public ::testing::Test, protected test::WithApp {
protected:
    void SetUp() override {
        test::TestApp();
        QImage white(100, 60, QImage::Format_RGB32);
        white.fill(Qt::white);
        image.SetPicture(white);
        image.PictureLoaded = true;
        image.resize(100, 60);
        // Keys 1 and 1 again (two halves of one key), a third spot with key 1, shift, inert.
        MapBytes m;
        // Spots 0 to 2 are three key-1 rectangles, each 20 wide, along the top. Spot 3 is the
        // shift spot below them at the left, and spot 4 is the inert key 5 beside it.
        m.i32(0).i32(5).rect(1, 0, 0, 20, 20).rect(1, 20, 0, 40, 20).rect(1, 40, 0, 60, 20);
        m.rect(0, 0, 30, 20, 50, THotSpotRecord::KindShift).rect(5, 30, 30, 50, 50, THotSpotRecord::KindInert);
        ASSERT_TRUE(image.HotSpots.LoadFromBytes(m.bytes()));
        image.ShiftSpotIndex = image.HotSpots.FindShiftSpot();
    }
    THotImage image;
};

TEST_F(HotImageTest, InertSpotsAreHitButNeverSelected) {
    image.SetSelectedIndex(0);
    // (35, 35) falls in the inert spot, which is reported through ClickedKind while the selection
    // stays on spot 0. (90, 55) is outside every spot and gives -1.
    QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(35, 35));
    QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(35, 35));
    EXPECT_EQ(image.ClickedKind, THotSpotRecord::KindInert);
    EXPECT_EQ(image.SelectedIndex(), 0);
    QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(90, 55));
    EXPECT_EQ(image.ClickedKind, -1);
}

TEST_F(HotImageTest, TheShiftSpotTogglesAndIsNeverSelected) {
    image.SetSelectedIndex(1);
    // Two clicks on the shift spot turn ShiftState on and then off again, with the selection
    // unchanged.
    for (bool expected : {true, false}) {
        QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(5, 35));
        QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(5, 35));
        EXPECT_EQ(image.ShiftState, expected);
        EXPECT_EQ(image.SelectedIndex(), 1);
        EXPECT_EQ(image.ClickedKind, THotSpotRecord::KindShift);
    }
}

TEST_F(HotImageTest, KeyMarksReachTwoSpotsOfAKeyNotAThird) {
    // Spots 0 and 1 take the mark; spot 2, also key 1, does not.
    image.SetKeyMark(1, false, 1);
    EXPECT_EQ(image.HotSpots.GetSpot(0)->Marks[0], 1);
    EXPECT_EQ(image.HotSpots.GetSpot(1)->Marks[0], 1);
    EXPECT_EQ(image.HotSpots.GetSpot(2)->Marks[0], 0);
    image.ClearKeyMarks();
    EXPECT_EQ(image.HotSpots.GetSpot(0)->Marks[0], 0);
}

TEST_F(HotImageTest, DrawsTheSelectionTintAndTheTicks) {
    image.SetKeyMark(5, false, 1);
    image.SetSelectedIndex(0);
    image.DrawBuffer();
    QImage img = test::Grab(image);
    // The selected key and its second half take the spot's tint over white; the third does not.
    EXPECT_EQ(test::PixelAt(img, 10, 10), palette::Lime);
    EXPECT_EQ(test::PixelAt(img, 30, 10), palette::Lime);
    EXPECT_EQ(test::PixelAt(img, 50, 10), palette::White);
    // The tick of the inert spot (30,30)-(50,50) sits in its top right corner,
    // beside the key's name, and leaves the centre where the name is alone.
    EXPECT_EQ(test::PixelAt(img, 44, 31), palette::Fuchsia);
    EXPECT_NE(test::PixelAt(img, 40, 40), palette::Fuchsia);
    EXPECT_NE(test::PixelAt(img, 40, 44), palette::Fuchsia);
}

Bytes whiteJpeg(int w, int h) {
    QImage pic(w, h, QImage::Format_RGB32);
    pic.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An empty result marks a failed encode, and callers assert on it.
    if (!pic.save(&buffer, "JPEG")) return {};
    return Bytes(jpeg.begin(), jpeg.end());
}

TEST(HotImageLoad, ADamagedHotMapLeavesThePictureWithoutSpots) {
    test::TestApp();
    test::TempDir dir;
    const Bytes data = whiteJpeg(30, 20);
    ASSERT_FALSE(data.empty());
    Bytes good = MapBytes().i32(0).i32(1).rect(1, 0, 0, 5, 5).bytes();
    std::string goodFile = dir.write("good.hmt", std::string(good.begin(), good.end()));
    std::string badFile = dir.write("bad.hmt", std::string(good.begin(), good.end() - 2));

    THotImage image;
    ASSERT_TRUE(image.LoadModelPicture(data, goodFile));
    EXPECT_TRUE(image.HotMapLoaded());
    EXPECT_EQ(image.HotSpots.GetCount(), 1);
    // A map cut short by two bytes still lets the picture load, so the call succeeds, but the
    // spots and the shift index are cleared.
    EXPECT_TRUE(image.LoadModelPicture(data, badFile));
    EXPECT_FALSE(image.HotMapLoaded());
    EXPECT_EQ(image.HotSpots.GetCount(), 0);
    EXPECT_EQ(image.ShiftSpotIndex, -1);
    // Bytes that are not a picture make the load fail.
    EXPECT_FALSE(image.LoadModelPicture(Bytes{1, 2, 3}, goodFile));
}

// Spots reaching far beyond the picture, up to the 32-bit extremes: once the
// file is read with the picture, every spot lies within it, so a redraw never
// allocates more than the picture and no size overflows.
TEST(HotImageLoad, SpotsAreHeldToThePicture) {
    test::TestApp();
    test::TempDir dir;
    const Bytes data = whiteJpeg(200, 400);
    ASSERT_FALSE(data.empty());
    constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    MapBytes m;
    // The picture is 200 x 400. The map holds rectangles up to 20000 and across the full 32-bit
    // range, one rectangle wholly inside, then an ellipse and a polygon with extreme coordinates.
    m.i32(0).i32(5).rect(1, 0, 0, 20000, 20000).rect(2, lo, lo, hi, hi).rect(3, 10, 10, 50, 60);
    m.u8(2).head(4).i32(lo).i32(0).i32(hi).i32(300);                                  // ellipse
    m.u8(0).head(5).i32(3).i32(hi).i32(hi).i32(lo).i32(hi).i32(hi).i32(lo);          // polygon
    const Bytes map = m.bytes();
    const std::string file = dir.write("wide.hmt", std::string(map.begin(), map.end()));

    THotImage image;
    image.resize(200, 400);
    ASSERT_TRUE(image.LoadModelPicture(data, file));
    ASSERT_EQ(image.HotSpots.GetCount(), 5);
    for (int32_t i = 0; i < image.HotSpots.GetCount(); ++i) {
        const SpotRect b = image.HotSpots.GetSpot(i)->GetBounds();
        EXPECT_GE(b.Left, 0) << i;
        EXPECT_GE(b.Top, 0) << i;
        // Right and bottom may sit one past the picture, since bounds end one beyond the last
        // point.
        EXPECT_LE(b.Right, 200 + 1) << i;
        EXPECT_LE(b.Bottom, 400 + 1) << i;
        EXPECT_LE(b.Width(), 200 + 1) << i;
        EXPECT_LE(b.Height(), 400 + 1) << i;
    }
    EXPECT_EQ(image.HotSpots.GetSpot(2)->GetBounds(), (SpotRect{10, 10, 50, 60})) << "a spot inside stays";
    // The first spot, cut to the picture, covers (100, 100).
    EXPECT_EQ(image.HotSpots.IndexOfPoint({100, 100}), 0);
    image.SetSelectedIndex(1);
    // Paints with spot 1, the full-range rectangle, selected.
    image.grab(); // draws every spot
}

} // namespace
} // namespace irt

