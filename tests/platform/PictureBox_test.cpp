// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PictureBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/BmpBytes.h"
#include "platform/gdiTransfers.h"

namespace {

// A 6 x 4 picture whose pixel (x, y) is 0x10 * x + y in red and a fixed blue.
std::vector<uint32_t> pattern(int width, int height) {
  // Rows are appended top first, so pixel (x, y) sits at y * width + x. Pixel (5, 2) is 0x520040.
  // Up to 16 columns and 16 rows each pixel has a red of its own.
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back((uint32_t(0x10 * x + y) << 16) | 0x40);
  return out;
}

class PictureBoxTest : public ::testing::Test {
 protected:
  // Writes the pattern as a 24-bit file into the test's own directory and returns the path for
  // loadPicture.
  std::string picture(const std::string& name, int width, int height) {
    const std::string p = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    bmp::write(p, bmp::encode(bmp::truecolour(width, height, 24, false, pattern(width, height))));
    return p;
  }
  QTemporaryDir dir;
};

TEST_F(PictureBoxTest, LoadingAPictureSizesTheBoxAroundIt) {
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  EXPECT_EQ(box.ScaleWidth(), 6);
  EXPECT_EQ(box.ScaleHeight(), 4);
  EXPECT_EQ(box.size(), QSize(10, 8)) << "a two-pixel border on each side";
  EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "fixed size";
  const gdi::Surface* s = gdi::SurfaceOf(box.hDC());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 6);
  // Row 2, column 5 of the picture, expected as 0xFF520040. The loader has to make the pixel
  // opaque, since a 24-bit file carries no alpha.
  EXPECT_EQ(s->pixels[2 * 6 + 5], 0xFF000000u | pattern(6, 4)[2 * 6 + 5]);
}

TEST_F(PictureBoxTest, AnUnreadablePictureChangesNothing) {
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  const gdi::HDC dc = box.hDC();
  // A copy, because an unchanged handle alone would not show that the pixels behind it were left
  // untouched.
  const std::vector<uint32_t> before = gdi::SurfaceOf(dc)->pixels;
  const int bitmaps = gdi::LiveBitmaps();
  const std::string bad = QDir(dir.path()).filePath("bad.bmp").toStdString();
  // Begins with the right two letters but ends inside the 14-byte file header.
  bmp::write(bad, {'B', 'M', 1, 2, 3});
  EXPECT_FALSE(box.loadPicture(bad));
  EXPECT_FALSE(box.loadPicture(QDir(dir.path()).filePath("missing.bmp").toStdString()));
  EXPECT_EQ(box.hDC(), dc);
  EXPECT_EQ(box.size(), QSize(10, 8));
  EXPECT_EQ(gdi::SurfaceOf(dc)->pixels, before);
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps);
}

TEST_F(PictureBoxTest, ANewPictureReplacesTheOldOneInTheSameContext) {
  // Both counts are taken before the box exists, so the checks after the inner block prove that
  // its destructor returns the context and the picture.
  const int bitmaps = gdi::LiveBitmaps();
  const int dcs = gdi::LiveDCs();
  {
    PictureBox box;
    ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
    const gdi::HDC dc = box.hDC();
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 0));  // transparent: the surface is opaque all the same
    box.setPicture(image);
    EXPECT_EQ(box.hDC(), dc);
    // 3 + 4 by 2 + 4: the box shrinks to the new picture plus its border.
    EXPECT_EQ(box.size(), QSize(7, 6));
    // Six pixels of 10, 20, 30, which is 0x0A141E, with the alpha of 0 replaced by 0xFF.
    EXPECT_EQ(gdi::SurfaceOf(dc)->pixels, std::vector<uint32_t>(6, 0xFF0A141Eu));
    EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1) << "the old picture is freed";
  }
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps);
  EXPECT_EQ(gdi::LiveDCs(), dcs);
}

// What is drawn into the surface is what the box paints inside its border.
TEST_F(PictureBoxTest, PaintsItsSurfaceInsideTheBorder) {
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  box.show();
  const QImage first = box.grab().toImage();
  // Picture pixel (3, 1) appears at (5, 3) in the widget because of the two-pixel border. Its
  // value is 0xFF310040.
  EXPECT_EQ(first.pixel(2 + 3, 2 + 1), 0xFF000000u | pattern(6, 4)[3 + 6 * 1]);

  // Draw into the context after the first paint: the view must follow without a new picture.
  const uint32_t red = 0xFF0000;
  const gdi::HBITMAP dot = gdi::CreateBitmapFromPixels(1, 1, &red);
  const gdi::HDC dotDC = gdi::CreateCompatibleDC(0);
  // BitBlt copies between contexts, so the one-pixel bitmap must be selected into one before it
  // can serve as a source.
  gdi::SelectObject(dotDC, dot);
  gdi::BitBlt(box.hDC(), 4, 2, 1, 1, dotDC, 0, 0, gdi::SRCCOPY);
  box.Refresh();
  const QImage second = box.grab().toImage();
  EXPECT_EQ(second.pixel(2 + 4, 2 + 2), 0xFFFF0000u);
  // A pixel outside the blit must look as it did in the first grab.
  EXPECT_EQ(second.pixel(2 + 3, 2 + 1), first.pixel(2 + 3, 2 + 1));
  for (int y = 0; y < second.height(); ++y)
    EXPECT_NE(second.pixel(0, y), 0xFFFF0000u) << "the border is not the picture";
  // The dot is still selected into this context, and GDI does not delete a selected bitmap, so the
  // context goes first.
  gdi::DeleteDC(dotDC);
  gdi::DeleteObject(dot);
}

// A repaint of a region paints every one of its rectangles from the surface and nothing else.
struct RegionPaint {
  const char* name;
  std::vector<QRect> rects;  // in the box's inner pixels
};

class PictureBoxRegion : public PictureBoxTest,
                         public ::testing::WithParamInterface<RegionPaint> {};

TEST_P(PictureBoxRegion, PaintsEachRectangleOfTheRegionAndNothingElse) {
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  // Makes the widget 13 x 10 and its inner area 9 x 6. Rectangles in the table can therefore reach
  // past the 6 x 4 picture.
  box.setFixedSize(6 + 4 + 3, 4 + 4 + 2);  // the surface grows over the larger inner area
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const QRect inner = box.contentsRect();
  QRegion region;
  // The table counts from the inner corner, the widget from its outer one. A rectangle at (1, 1)
  // moves to (3, 3).
  for (const QRect& r : GetParam().rects) region += r.translated(inner.topLeft());
  // Its blue is 0x9B while every pattern pixel has 0x40, so a picture pixel painted outside the
  // region cannot pass for an untouched one.
  constexpr QRgb kUntouched = 0xFF13579Bu;
  QImage target(box.size(), QImage::Format_RGB32);
  target.fill(kUntouched);
  // Painted as the window system would, at the widget's own coordinates.
  box.render(&target, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
  // Fetched after rendering, so the comparison uses the surface that the box has at that point.
  const gdi::Surface* surface = gdi::SurfaceOf(box.hDC());
  // The loop below reads up to inner.width() pixels in each surface row, so a narrower surface
  // would give pixels of the wrong row.
  ASSERT_GE(surface->width, inner.width());
  for (int y = 0; y < inner.height(); ++y) {
    for (int x = 0; x < inner.width(); ++x) {
      const QPoint at = inner.topLeft() + QPoint(x, y);
      const QRgb expected = region.contains(at)
                                ? surface->pixels[static_cast<size_t>(y * surface->width + x)]
                                : kUntouched;
      ASSERT_EQ(target.pixel(at), expected) << "at " << x << ", " << y;
    }
  }
}

// The overlapping pair shares column 2 in rows 1 and 2, which a QRegion holds only once. In
// ThreeInBands the rectangle at (5, 3) covers columns 5 to 8 and rows 3 to 5, mostly beyond the
// picture.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureBoxRegion,
    ::testing::Values(RegionPaint{"OneRectangle", {QRect(1, 1, 3, 2)}},
                      RegionPaint{"TwoApart", {QRect(0, 0, 2, 2), QRect(4, 2, 2, 2)}},
                      RegionPaint{"TwoOverlapping", {QRect(0, 0, 3, 3), QRect(2, 1, 3, 3)}},
                      RegionPaint{"ThreeInBands",
                                  {QRect(0, 0, 2, 1), QRect(5, 3, 4, 3), QRect(1, 5, 2, 1)}},
                      RegionPaint{"TheWholeInside", {QRect(0, 0, 9, 6)}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PictureBoxTest, AHiddenBoxKeepsWhatIsDrawnIntoIt) {
  PictureBox box;
  box.hide();
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  // A solid source as large as the picture, so the blit below replaces every one of the 24 pixels.
  const gdi::HBITMAP other = gdi::CreateBitmap(6, 4, 0x123456);
  const gdi::HDC otherDC = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(otherDC, other);
  gdi::BitBlt(box.hDC(), 0, 0, 6, 4, otherDC, 0, 0, gdi::SRCCOPY);
  box.Refresh();
  // Lets pending events run before the check, so that a late resize or repaint wiping the surface
  // would be noticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(gdi::SurfaceOf(box.hDC())->pixels, std::vector<uint32_t>(24, 0xFF123456u));
  EXPECT_EQ(box.ScaleWidth(), 6);
  gdi::DeleteDC(otherDC);
  gdi::DeleteObject(other);
}

// A box given a size but no picture (a play field whose background failed) still has a surface
// over its inner area, so that drawing into it shows.
TEST_F(PictureBoxTest, ABoxWithoutAPictureGetsASurfaceOfItsInnerSize) {
  PictureBox box;
  // With two pixels of border on each side, 14 x 9 leaves the 10 x 5 expected below.
  box.setFixedSize(14, 9);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const gdi::Surface* s = gdi::SurfaceOf(box.hDC());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 10);
  EXPECT_EQ(s->height, 5);
}

struct Press {
  const char* name;
  QPoint at;  // in the widget, border included (QTest takes (0, 0) for the centre: avoid it)
  bool reported;
  // Expected inner coordinates. They are not compared when reported is false, because the test
  // returns first.
  float X, Y;
};

class PictureBoxMouse : public PictureBoxTest, public ::testing::WithParamInterface<Press> {};

TEST_P(PictureBoxMouse, PressesReportInnerCoordinatesAndTheBorderIsIgnored) {
  const Press& p = GetParam();
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The spy records only signals sent after it is attached, so it has to come before the press.
  QSignalSpy spy(&box, &PictureBox::MouseDown);
  QTest::mousePress(&box, Qt::RightButton, Qt::ShiftModifier, p.at);
  QTest::mouseRelease(&box, Qt::RightButton, Qt::ShiftModifier, p.at);
  // An assertion rather than an expectation, because takeFirst below needs an entry to take.
  ASSERT_EQ(spy.count(), p.reported ? 1 : 0);
  if (!p.reported) return;
  const QList<QVariant> args = spy.takeFirst();
  EXPECT_EQ(args.at(0).value<Qt::MouseButton>(), Qt::RightButton);
  EXPECT_EQ(args.at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
  EXPECT_FLOAT_EQ(args.at(2).toFloat(), p.X);
  EXPECT_FLOAT_EQ(args.at(3).toFloat(), p.Y);
}

// The box is 10 x 8 and its inner pixels run from (2, 2) to (7, 5). Subtracting the border turns
// (7, 5) into (5, 3) and (5, 4) into (3, 2). The cases at x = 8 and y = 6 are the first pixels
// past the inner edge.
INSTANTIATE_TEST_SUITE_P(Table, PictureBoxMouse,
                         ::testing::Values(Press{"outerCorner", {0, 7}, false, 0, 0},
                                           Press{"leftBorder", {1, 3}, false, 0, 0},
                                           Press{"topBorder", {4, 1}, false, 0, 0},
                                           Press{"firstInnerPixel", {2, 2}, true, 0, 0},
                                           Press{"lastInnerPixel", {7, 5}, true, 5, 3},
                                           Press{"rightBorder", {8, 3}, false, 0, 0},
                                           Press{"bottomBorder", {4, 6}, false, 0, 0},
                                           Press{"rightBorderOuter", {9, 3}, false, 0, 0},
                                           Press{"middle", {5, 4}, true, 3, 2}),
                         [](const ::testing::TestParamInfo<Press>& param) {
                           return std::string(param.param.name);
                         });

// Every press is a shot: both presses of a double click are reported.
TEST_F(PictureBoxTest, BothPressesOfADoubleClickAreReported) {
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QSignalSpy spy(&box, &PictureBox::MouseDown);
  // Sent to the window, not the widget, so that Qt itself recognises the double click. Qt delivers
  // the second press as a double-click event, so a box that handled only ordinary presses would
  // report one shot.
  QTest::mouseDClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(spy.count(), 2);
}

}  // namespace

// An .ico file of 32-bit images, each one colour, every pixel opaque.
std::vector<uint8_t> IcoBytes(const std::vector<std::pair<int, uint32_t>>& images) {
  // Layout: a 6-byte header, a 16-byte directory entry for each image, then the images in the same
  // order.
  std::vector<uint8_t> out;
  const auto put16 = [&out](uint32_t v) { bmp::Put16(out, static_cast<uint16_t>(v)); };
  const auto put32 = [&out](uint32_t v) { bmp::Put32(out, v); };
  // Reserved word, type 1 for icons, number of images.
  put16(0);
  put16(1);
  put16(static_cast<uint32_t>(images.size()));
  // The first image starts right after the directory, at byte 38 when there are two.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  std::vector<uint32_t> sizes;
  for (const auto& [side, colour] : images) {
    // The mask has one bit per pixel and rows padded to 4 bytes: 4 bytes for a side of 32, 8 for
    // 48 or 64.
    const uint32_t maskRow = static_cast<uint32_t>((side + 31) / 32 * 4);
    // Header, colour pixels and mask. A side of 32 gives 40 + 4096 + 128 = 4264, so a second image
    // would start at 38 + 4264 = 4302.
    const uint32_t bytes =
        40 + static_cast<uint32_t>(side * side * 4) + maskRow * static_cast<uint32_t>(side);
    // Width and height have one byte each in the directory, so sides must stay below 256 to be
    // stored as they are.
    out.push_back(static_cast<uint8_t>(side));
    out.push_back(static_cast<uint8_t>(side));
    out.push_back(0);
    out.push_back(0);
    put16(1);
    put16(32);
    put32(bytes);
    put32(offset);
    offset += bytes;
  }
  for (const auto& [side, colour] : images) {
    put32(40);
    put32(static_cast<uint32_t>(side));
    // An icon's header counts the colour rows and the mask rows together, hence twice the side.
    put32(static_cast<uint32_t>(2 * side));
    put16(1);
    put16(32);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int i = 0; i < side * side; ++i) put32(0xFF000000u | colour);
    // A zero mask bit leaves its pixel visible. The length must match the mask share counted in
    // the directory, or the next image would not start at its offset.
    out.insert(out.end(), static_cast<size_t>((side + 31) / 32 * 4 * side), 0);
  }
  return out;
}

struct PointerCase {
  const char* name;
  std::vector<std::pair<int, uint32_t>> images;
  qreal ratio;
  int side;  // of the image the pointer shows
  uint32_t colour;
};

class PointerPicture : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerPicture, TheDenseScreenGetsTheTwiceSizedImageWithItsHotSpotAtTheCentre) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("cursor.ico"));
  bmp::write(path.toStdString(), IcoBytes(GetParam().images));
  // Starts as a stock shape without a pixmap, so the image checked below can only come from the
  // file.
  QCursor pointer(Qt::CrossCursor);
  ASSERT_TRUE(PictureBox::PointerPicture(path, GetParam().ratio, &pointer));
  const QImage shown = pointer.pixmap().toImage();
  EXPECT_EQ(shown.size(), QSize(GetParam().side, GetParam().side));
  // Half the side of the chosen image, not of the first one: (16, 16) for 32 pixels and (32, 32)
  // for 64.
  EXPECT_EQ(pointer.hotSpot(), QPoint(GetParam().side / 2, GetParam().side / 2));
  EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, GetParam().colour);
}

// Both images exist at 1.25 and at 1.5, yet only the latter takes the larger one. A 48-pixel image
// is passed over even at 2.0, since twice 32 is 64.
INSTANTIATE_TEST_SUITE_P(
    Table, PointerPicture,
    ::testing::Values(
        PointerCase{"At100TheFirstImage", {{32, 0x102030}, {64, 0x405060}}, 1.0, 32, 0x102030},
        PointerCase{"At125TheFirstImage", {{32, 0x102030}, {64, 0x405060}}, 1.25, 32, 0x102030},
        PointerCase{"At200TheLargerImage", {{32, 0x102030}, {64, 0x405060}}, 2.0, 64, 0x405060},
        PointerCase{"At150TheLargerImage", {{32, 0x102030}, {64, 0x405060}}, 1.5, 64, 0x405060},
        PointerCase{"At200WithoutALargerImage", {{32, 0x102030}}, 2.0, 32, 0x102030},
        PointerCase{
            "At200AnImageNotTwiceTheSize", {{32, 0x102030}, {48, 0x405060}}, 2.0, 32, 0x102030}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PointerPictureFile, AMissingOrDamagedFileLeavesThePointerAsItWas) {
  QTemporaryDir dir;
  const QString damaged = QDir(dir.path()).filePath(QStringLiteral("damaged.ico"));
  // A whole 6-byte header that announces one image, followed by just the first of the entry's 16
  // bytes.
  bmp::write(damaged.toStdString(), {0, 0, 1, 0, 1, 0, 32});
  for (const QString& path : {QDir(dir.path()).filePath(QStringLiteral("missing.ico")), damaged}) {
    QCursor pointer(Qt::CrossCursor);
    EXPECT_FALSE(PictureBox::PointerPicture(path, 2.0, &pointer)) << path.toStdString();
    // A cursor made from a pixmap would report a bitmap shape, so this shows that the pointer was
    // not assigned.
    EXPECT_EQ(pointer.shape(), Qt::CrossCursor);
  }
}

// At twice the density the box holds its picture doubled and keeps its own size.
TEST_F(PictureBoxTest, AtDensityTwoThePictureIsDoubledAndTheBoxKeepsItsSize) {
  PictureBox box;
  ASSERT_TRUE(box.loadPicture(picture("p.bmp", 6, 4)));
  // Set after loading, so the picture already held has to be doubled, not just the ones loaded
  // later.
  box.setDensity(2);
  EXPECT_EQ(box.ScaleWidth(), 6);
  EXPECT_EQ(box.ScaleHeight(), 4);
  const gdi::Surface* s = gdi::SurfaceOf(box.hDC());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->width, 12);
  ASSERT_EQ(s->height, 8);
  const std::vector<uint32_t> one = pattern(6, 4);
  // Each picture pixel fills a 2 x 2 block: surface pixel (11, 7) must equal picture pixel (5, 3),
  // at index 23.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(s->pixels[static_cast<size_t>(y * 12 + x)],
                0xFF000000u | one[static_cast<size_t>((y / 2) * 6 + x / 2)]);
  // A picture given later is in the box's own pixels too.
  ASSERT_TRUE(box.loadPicture(picture("q.bmp", 5, 3)));
  EXPECT_EQ(box.ScaleWidth(), 5);
  EXPECT_EQ(gdi::SurfaceOf(box.hDC())->width, 10);
}
