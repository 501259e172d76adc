// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphics/MemoryDC.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/BmpBytes.h"
#include "platform/gdiSurfaces.h"
#include "support/HandleCheck.h"
#include "support/MessageBoxes.h"

namespace {

// Runs MemoryDC against real .bmp files written into a temporary directory for each test. A test
// notes gdi::CreatedDCs() before a load and takes the difference afterwards, which tells how many
// attempts the load made. Pixels and sizes are then read back through gdi::SurfaceOf, and reported
// failures through the recorded message boxes. The fixture notes the live context and bitmap
// counts before a test body starts, so the tests compare against that baseline and not against
// zero. Two tables drive the larger groups: damaged files that must fail alike, and twice-sized
// twins that are kept or dropped.
const QString kFailure = QStringLiteral("Failure in creating dc");

// Values run row by row from the top, so pixel (x, y) sits at y * width + x. Pixel (2, 3) is
// 0x200307, and the differing bytes expose swapped axes or flipped rows. Keep widths at 16 or
// less: x = 16 gives 0x1000000, which no longer fits the three bytes a 24-bit file stores.
std::vector<uint32_t> gradient(int width, int height) {
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.push_back(0x100000u * static_cast<uint32_t>(x) + 0x100u * static_cast<uint32_t>(y) +
                    0x7u);
  return out;
}

// Counts what a test creates and checks it gives everything back.
class MemoryDCTest : public ::testing::Test {
 protected:
  // Only builds the path and creates nothing, so a test can also use it to name a file that must
  // not exist.
  std::string file(const std::string& name) const {
    return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  // Writes a 24-bit file with its bottom row first and returns its path for load. An existing file
  // of that name is overwritten.
  std::string picture(const std::string& name, int width, int height) const {
    const std::string p = file(name);
    bmp::write(p, bmp::encode(bmp::truecolour(width, height, 24, false, gradient(width, height))));
    return p;
  }

  // First, so that it compares after everything else the test made has gone.
  HandleCheck handles;
  QTemporaryDir dir;
  MessageBoxes messages;
  // Initialised from handles, so both counts must stay declared below it. They are read before the
  // test body creates anything.
  const int dcs = handles.dcs();
  const int bitmaps = handles.bitmaps();
};

TEST_F(MemoryDCTest, ANewObjectHoldsNothingAndItsEndDeletesNothing) {
  {
    // The inner block ends the object before the messages are checked, so a report made by its
    // destructor would be caught too.
    MemoryDC picture;
    EXPECT_EQ(picture.HDC(), 0);
    EXPECT_EQ(picture.Xsize(), 0);
    EXPECT_EQ(picture.Ysize(), 0);
  }
  EXPECT_TRUE(messages.all().empty());
}

TEST_F(MemoryDCTest, LoadsThePictureAtTheFilesSizeAndKeepsTheCallersSizes) {
  const int created = gdi::CreatedDCs();
  {
    MemoryDC picture;
    // The local variable hides the fixture's method of the same name, hence this->.
    picture.load(this->picture("bird.bmp", 5, 4), 140, -148);
    EXPECT_GT(picture.HDC(), 0);
    EXPECT_EQ(picture.Xsize(), 140) << "the caller's size, not the file's";
    EXPECT_EQ(picture.Ysize(), -148) << "widened with its sign";
    EXPECT_EQ(gdi::CreatedDCs() - created, 1) << "one attempt is enough";
    const gdi::Surface* s = gdi::SurfaceOf(picture.HDC());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 5) << "never scaled";
    EXPECT_EQ(s->height, 4);
    // Index 17 is column 2 of the last row, 0x200307, held opaque as 0xFF200307. A loader that
    // forgot that the file stores its bottom row first would find 0x200007 here.
    EXPECT_EQ(s->pixels[3 * 5 + 2], 0xFF000000u | gradient(5, 4)[3 * 5 + 2]);
    EXPECT_EQ(gdi::LiveDCs(), dcs + 1);
    EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1);
  }
  EXPECT_TRUE(messages.all().empty());
  // TearDown: the end of the object gave back its context and its picture.
}

TEST_F(MemoryDCTest, ALoadedObjectReadsNoFileAgainAndOnlyTakesTheNewSizes) {
  MemoryDC picture;
  picture.load(this->picture("first.bmp", 3, 3), 3, 3);
  // The handle is kept to show that neither later load replaces the context, whatever the state of
  // the file it names.
  const int32_t dc = picture.HDC();
  const int created = gdi::CreatedDCs();
  picture.load(this->picture("second.bmp", 7, 7), 40, 50);
  // No such file exists, yet no message may appear: an object that already holds a context never
  // gets as far as opening the path.
  picture.load(file("missing.bmp"), 60, 70);
  EXPECT_EQ(gdi::CreatedDCs(), created);
  EXPECT_EQ(picture.HDC(), dc);
  EXPECT_EQ(gdi::SurfaceOf(dc)->width, 3) << "the first picture stays";
  EXPECT_EQ(picture.Xsize(), 60);
  EXPECT_EQ(picture.Ysize(), 70);
  EXPECT_TRUE(messages.all().empty());
}

// One way for a picture to be unreadable. Every case must end in the same number of attempts, the
// same message and the same empty state.
struct BadFile {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;  // empty function: no file at all
};

class MemoryDCFailure : public MemoryDCTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(MemoryDCFailure, MakesOneHundredAndOneAttemptsThenOneMessage) {
  const std::string path = file("picture.bmp");
  // An empty std::function tests false, so the "missing" case writes nothing. The "empty" case has
  // a function that returns no bytes and so leaves a file of length zero.
  if (GetParam().bytes) bmp::write(path, GetParam().bytes());
  const int created = gdi::CreatedDCs();
  MemoryDC picture;
  picture.load(path, 140, 148);
  // Each attempt creates a context before it fails, so the count of created contexts is the count
  // of attempts.
  EXPECT_EQ(gdi::CreatedDCs() - created, 101);
  ASSERT_EQ(messages.all().size(), 1u);
  EXPECT_EQ(messages.all()[0].text, kFailure);
  EXPECT_EQ(messages.all()[0].style, toolkit::vbOKOnly);
  EXPECT_EQ(messages.all()[0].caption, QStringLiteral("The Quelpy Bird Game"));
  EXPECT_EQ(picture.HDC(), 0);
  // The caller's sizes are stored even though nothing was loaded.
  EXPECT_EQ(picture.Xsize(), 140);
  EXPECT_EQ(picture.Ysize(), 148);
  EXPECT_EQ(gdi::LiveDCs(), dcs) << "a failed attempt leaves no context behind";
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps);
}

// The sound file that the "truncated" case cuts and a later test loads: 14 + 40 header bytes and 4
// rows of 12 bytes, 102 in all.
std::vector<uint8_t> goodFile() {
  return bmp::encode(bmp::truecolour(4, 4, 24, false, gradient(4, 4)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemoryDCFailure,
    ::testing::Values(BadFile{"missing", {}},
                      BadFile{"empty", [] { return std::vector<uint8_t>{}; }},
                      BadFile{"truncated",
                              [] {
                                auto b = goodFile();
                                // Leaves 97 of 102 bytes, so the header is whole but the last row
                                // is short. The guard keeps the unsigned subtraction from
                                // wrapping.
                                b.resize(b.size() > 5 ? b.size() - 5 : 0);
                                return b;
                              }},
                      BadFile{"lyingHeight",
                              [] {
                                bmp::File f = bmp::truecolour(4, 4, 24, false, gradient(4, 4));
                                // The header now promises 4000 rows of 12 bytes, while the file
                                // still holds only 48 bytes of pixels.
                                f.height = 4000;
                                return bmp::encode(f);
                              }},
                      BadFile{"notABitmap",
                              [] {
                                const std::string text = "GIF89a and some more bytes to read";
                                return std::vector<uint8_t>(text.begin(), text.end());
                              }}),
    [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

TEST_F(MemoryDCTest, AFailedObjectTriesAgainOnTheNextLoad) {
  MemoryDC picture;
  const std::string path = file("late.bmp");
  picture.load(path, 10, 10);
  EXPECT_EQ(picture.HDC(), 0);
  // Taken after the first failure, so the difference below belongs to the second load alone. HDC()
  // is still 0, which is why that load starts over with a full round of attempts.
  int created = gdi::CreatedDCs();
  picture.load(path, 11, 12);
  EXPECT_EQ(gdi::CreatedDCs() - created, 101);
  EXPECT_EQ(messages.count(kFailure), 2) << "one message per failing load";

  bmp::write(path, goodFile());
  created = gdi::CreatedDCs();
  picture.load(path, 13, 14);
  EXPECT_GT(picture.HDC(), 0);
  EXPECT_EQ(gdi::CreatedDCs() - created, 1);
  EXPECT_EQ(messages.count(kFailure), 2);
  EXPECT_EQ(picture.Xsize(), 13);
}

// As the explosions are: two objects from one file, each load reading it and reporting alone.
TEST_F(MemoryDCTest, TwoObjectsFromOneFileEachReadItAndAMissingOneIsReportedAtEachLoad) {
  const std::string path = picture("explosion1.bmp", 4, 3);
  MemoryDC left, right;
  left.load(path, 4, 3);
  right.load(path, 4, 3);
  ASSERT_GT(left.HDC(), 0);
  ASSERT_GT(right.HDC(), 0);
  EXPECT_NE(left.HDC(), right.HDC());
  // Different handles with equal pixels: each object owns a surface of its own, not a share of
  // one.
  EXPECT_EQ(gdi::SurfaceOf(right.HDC())->pixels, gdi::SurfaceOf(left.HDC())->pixels);

  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  // The names only label a failing round; both rounds do the same with a fresh object.
  for (const char* facing : {"left", "right"}) {
    SCOPED_TRACE(facing);
    MemoryDC again;
    const int before = messages.count(kFailure);
    again.load(path, 4, 3);
    EXPECT_EQ(again.HDC(), 0) << "the pixels still held elsewhere do not stand in for the file";
    EXPECT_EQ(messages.count(kFailure), before + 1);
  }
}

TEST_F(MemoryDCTest, GenerateDCLeavesTheFieldsAlone) {
  MemoryDC picture;
  const int32_t dc = picture.GenerateDC(this->picture("p.bmp", 2, 2));
  EXPECT_GT(dc, 0);
  EXPECT_EQ(picture.HDC(), 0);
  EXPECT_EQ(picture.GenerateDC(file("missing.bmp")), 0);
  EXPECT_EQ(gdi::LiveBitmaps(), bitmaps + 1) << "the picture lives in the returned context";
  // The object never stored this handle, so its destructor cannot free it and the caller has to.
  gdi::DeleteDC(dc);
}

}  // namespace

// The twice-sized twin beside a picture ("p@2x.bmp" beside "p.bmp"): read only at density 2, once,
// silently, and kept only at exactly twice the picture's size.
struct TwinLoad {
  const char* name;
  int density;
  int twinWidth, twinHeight;  // 0: no twin file
  bool pictureLoads;
  int twinDCsTried;  // device contexts made for the twin beyond the picture's own
  bool kept;
};

class MemoryDCTwin : public MemoryDCTest, public ::testing::WithParamInterface<TwinLoad> {};

TEST_P(MemoryDCTwin, ATwinIsReadOnlyAtDensityTwoAndKeptOnlyAtTwiceTheSize) {
  const TwinLoad& c = GetParam();
  // Each file is written only if the case asks for it. A case without p.bmp therefore makes the
  // picture itself fail, even though its twin exists.
  if (c.pictureLoads) picture("p.bmp", 3, 2);
  if (c.twinWidth) picture("p@2x.bmp", c.twinWidth, c.twinHeight);
  const int created = gdi::CreatedDCs();
  {
    MemoryDC loaded;
    loaded.load(file("p.bmp"), 3, 2, c.density);
    // A sound picture takes one context, a missing one all 101 attempts. With a kept twin the
    // total is 1 + 1 = 2; after a failed picture it is 101 + 0.
    const int pictureDCs = c.pictureLoads ? 1 : 101;
    EXPECT_EQ(gdi::CreatedDCs() - created, pictureDCs + c.twinDCsTried);
    EXPECT_EQ(loaded.HDC2x() > 0, c.kept);
    if (c.kept) {
      EXPECT_EQ(gdi::SurfaceOf(loaded.HDC2x())->width, 6);
    }
    EXPECT_EQ(messages.count(kFailure), c.pictureLoads ? 0 : 1) << "the twin reports nothing";
    // A loaded object keeps what it holds and reads nothing more.
    const int before = gdi::CreatedDCs();
    const int32_t twin = loaded.HDC2x();
    // Skipped for a failed picture, because that object would try the file again and create more
    // contexts.
    if (c.pictureLoads) {
      loaded.load(file("p.bmp"), 4, 4, c.density);
      EXPECT_EQ(gdi::CreatedDCs(), before);
      EXPECT_EQ(loaded.HDC2x(), twin);
    }
    // Letting go of the picture at its own size happens only where a twin is kept; the size
    // is still answered, and a later load keeps the twin alone and reads nothing.
    const int32_t own = loaded.HDC();
    loaded.ReleasePicture1x();
    EXPECT_EQ(loaded.HDC(), c.kept ? 0 : own);
    int width = 0, height = 0;
    EXPECT_EQ(loaded.PictureSize(&width, &height), c.pictureLoads);
    if (c.pictureLoads) {
      EXPECT_EQ(width, 3);
      EXPECT_EQ(height, 2);
      const int released = gdi::CreatedDCs();
      // With a kept twin HDC() is now 0, just as after a failed load. The object must still count
      // as loaded, or it would read the file again and bring back the picture just released.
      loaded.load(file("p.bmp"), 5, 5, c.density);
      EXPECT_EQ(gdi::CreatedDCs(), released);
      EXPECT_EQ(loaded.HDC(), c.kept ? 0 : own);
      EXPECT_EQ(loaded.HDC2x(), twin);
      EXPECT_EQ(loaded.Xsize(), 5);
    }
  }
}

// A sprite and its mask let go of their pictures at their own size only when both are drawn from
// their twins: with one twin missing both pictures are still drawn doubled.
TEST_F(MemoryDCTest, APairLetsGoOfItsOwnSizePicturesOnlyWhenBothHaveTwins) {
  picture("s.bmp", 3, 2);
  picture("s@2x.bmp", 6, 4);
  picture("m.bmp", 3, 2);
  picture("m@2x.bmp", 6, 4);
  picture("lone.bmp", 3, 2);
  for (const char* maskName : {"m.bmp", "lone.bmp"}) {
    SCOPED_TRACE(maskName);
    MemoryDC sprite, mask;
    sprite.load(file("s.bmp"), 3, 2, 2);
    mask.load(file(maskName), 3, 2, 2);
    // Compared as std::string because two const char* would compare addresses, not text.
    const bool twins = maskName == std::string("m.bmp");
    EXPECT_EQ(MemoryDC::TwinsDrawn(sprite, mask), twins);
    MemoryDC::ReleasePictures1x(sprite, mask);
    EXPECT_EQ(sprite.HDC() == 0, twins);
    EXPECT_EQ(mask.HDC() == 0, twins);
    EXPECT_GT(sprite.HDC2x(), 0);
  }
}

// The 6 x 5 twin has the right width but not the height of 4 that a 3 x 2 picture needs, so it
// costs one context and is then dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, MemoryDCTwin,
    ::testing::Values(TwinLoad{"AtOneTheTwinIsNotRead", 1, 6, 4, true, 0, false},
                      TwinLoad{"AtTwoTheTwinIsKept", 2, 6, 4, true, 1, true},
                      TwinLoad{"AtTwoAMissingTwinIsTriedOnce", 2, 0, 0, true, 1, false},
                      TwinLoad{"AtTwoATwinOfAnotherSizeIsDropped", 2, 6, 5, true, 1, false},
                      TwinLoad{"AFailedPictureTriesNoTwin", 2, 6, 4, false, 0, false}),
    [](const auto& param) { return std::string(param.param.name); });
