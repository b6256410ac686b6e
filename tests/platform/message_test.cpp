// BMessage keeps fields in the order they were added, with their types, and finds them by name.
#include <gtest/gtest.h>

#include "platform/Message.h"

namespace {

// Treats BMessage as a what code with an ordered list of typed fields and a separate list of
// specifiers. ToString serves as the readable form of all of it, while the Find calls look a field
// up by name and report through a status and an out parameter. Copies are checked by emptying the
// original and reading the copy afterwards.
TEST(Message, DumpsFieldsInOrderWithTheirTypes) {
  BMessage message('_KYD');
  message.AddInt32("key", 0x47);
  message.AddInt64("when", -5);
  message.AddInt8("byte", -23);
  // The bytes are a newline, 0xe9 and a quote. The dump escapes all three, while the field keeps
  // them raw.
  message.AddString("bytes", std::string_view("\n\xe9\"", 3));
  message.AddFloat("be:wheel_delta_y", -2.5f);
  message.AddBool("flag", true);
  message.AddRect("frame", BRect(1, 2, 3, 4));
  message.AddSpecifier("Title");
  message.AddSpecifier("Window", 2);
  EXPECT_EQ(message.ToString(),
            "'_KYD' key:int32=71 when:int64=-5 byte:int8=-23 bytes:string=\"\\n\\xe9\\\"\" "
            "be:wheel_delta_y:float=-2.5 flag:bool=true frame:rect=(1,2,3,4) "
            "specifier=\"Title\" specifier=\"Window\"[2]");
  // Seven fields were added; the two specifiers are counted apart and have their own numbering.
  EXPECT_EQ(message.CountFields(), 7);
  EXPECT_EQ(message.FieldAt(3).text, std::string_view("\n\xe9\"", 3));
  EXPECT_EQ(message.SpecifierAt(1).index, 2);
}

TEST(Message, FindsTheFirstFieldOfANameAndChecksItsType) {
  BMessage message(1);
  message.AddInt32("n", 1);
  message.AddInt32("n", 2);
  int32 value = 0;
  EXPECT_EQ(message.FindInt32("n", &value), B_OK);
  EXPECT_EQ(value, 1);
  std::string text = "untouched";
  // The name exists but its first field is an int32, so this is a type error and not a missing
  // name. The text stays unchanged in both cases.
  EXPECT_EQ(message.FindString("n", &text), B_BAD_TYPE);
  EXPECT_EQ(message.FindString("missing", &text), B_NAME_NOT_FOUND);
  EXPECT_EQ(text, "untouched");
  BRect rect;
  EXPECT_EQ(message.FindRect("n", &rect), B_BAD_TYPE);
  EXPECT_EQ(rect, BRect(0, 0, -1, -1));
}

TEST(Message, CopiesAreIndependentAndSurviveManyLongFields) {
  BMessage original('TEST');
  const std::string long_text(5000, 'x');
  for (int i = 0; i < 40; ++i) {
    original.AddString(("a rather long field name number " + std::to_string(i)).c_str(), long_text);
  }
  BMessage copy = original;
  // Emptying the source after the copy shows that the copy holds its own 40 texts of 5000
  // characters.
  original.MakeEmpty();
  EXPECT_TRUE(original.IsEmpty());
  ASSERT_EQ(copy.CountFields(), 40);
  std::string text;
  EXPECT_EQ(copy.FindString("a rather long field name number 39", &text), B_OK);
  EXPECT_EQ(text, long_text);
  EXPECT_EQ(copy.what, static_cast<uint32>('TEST'));

  // An emptied message takes fields again, and assignment replaces what it held.
  original.AddInt32("small", 3);
  copy = original;
  EXPECT_EQ(copy.ToString(), "'TEST' small:int32=3");
}

TEST(Message, UnprintableWhatCodesDumpAsHex) {
  EXPECT_EQ(WhatToString('NPFW'), "NPFW");
  // The four bytes of 7 are not printable, so the code is written as eight hex digits.
  EXPECT_EQ(WhatToString(7), "0x00000007");
}

}  // namespace
