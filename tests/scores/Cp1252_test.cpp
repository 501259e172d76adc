// SPDX-License-Identifier: GPL-3.0-or-later
// Names are Windows-1252 bytes in the file and Unicode on screen.

#include "scores/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const QString text = DecodeCp1252(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(EncodeCp1252(text), all);
  // Every byte has a character of its own.
  for (int a = 0; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) ASSERT_NE(text[a], text[b]) << a << " " << b;
  }
}

TEST(Cp1252, DecodesTheCodePage) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
  };
  for (const Case c :
       {Case{'A', u'A'}, Case{0x80, 0x20AC}, Case{0x81, 0x0081}, Case{0x8A, 0x0160},
        Case{0x8D, 0x008D}, Case{0x8F, 0x008F}, Case{0x90, 0x0090}, Case{0x92, 0x2019},
        Case{0x99, 0x2122}, Case{0x9D, 0x009D}, Case{0x9F, 0x0178}, Case{0xA0, 0x00A0},
        Case{0xE9, 0x00E9}, Case{0xFF, 0x00FF}}) {
    const std::string bytes(1, static_cast<char>(c.byte));
    EXPECT_EQ(DecodeCp1252(bytes), QString(QChar(c.unicode))) << int(c.byte);
    EXPECT_EQ(EncodeCp1252(QString(QChar(c.unicode))), bytes) << int(c.byte);
  }
}

TEST(Cp1252, CharactersTheCodePageLacksBecomeQuestionMarks) {
  EXPECT_EQ(EncodeCp1252(QStringLiteral("Zo\u00EB \u20AC5")),
            "Zo\xEB \x80"
            "5");
  EXPECT_EQ(EncodeCp1252(QStringLiteral("\u65E5\u672C")), "??");
  // A character beyond the 16-bit range is one character, one '?'.
  EXPECT_EQ(EncodeCp1252(QString::fromUcs4(U"a\U0001F426b")), "a?b");
  // C1 controls other than the five undefined bytes have no byte of their own.
  EXPECT_EQ(EncodeCp1252(QString(QChar(0x0085))), "?");
  EXPECT_EQ(EncodeCp1252(QString()), "");
}
