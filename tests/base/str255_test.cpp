/*
 * Checks a string type that holds at most 255 characters, and the procedures that cut, join and
 * search it counting from 1. Results are turned into std::string before they are compared. Excess
 * characters and positions past the end are cut off or ignored, not reported.
 */
#include "base/str255.h"

#include <gtest/gtest.h>

#include <string>

TEST(Str255, AppendingPastTheLimitDropsTheExcess) {
  Str255 s(std::string(250, 'a'));
  s += Str255("bcdefgh");
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(s.ToStd(), std::string(250, 'a') + "bcdef");
  // The string is already full, so this character is dropped and the length does not wrap round to
  // 0.
  s += 'z';
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(Str255(std::string(300, 'x')).Length(), 255);
}

TEST(Str255, OneBasedProcedures) {
  struct Case {
    const char* what;
    std::string got, want;
  };
  Str255 d("Hello, world");
  // Positions 6 and 7 hold the comma and the blank.
  Delete(d, 6, 2);
  Str255 d_past("abc");
  Delete(d_past, 2, 10);
  Str255 ins("ace");
  Insert("b", ins, 2);
  Str255 ins_end("ab");
  Insert("cd", ins_end, 9);
  Str255 full(std::string(255, 'x'));
  Insert("y", full, 1);
  const Case cases[] = {
      {"copy middle", Copy("ELM327 v1.5", 4, 3).ToStd(), "327"},
      {"copy past end", Copy("abc", 2, 10).ToStd(), "bc"},
      {"copy beyond", Copy("abc", 4, 1).ToStd(), ""},
      {"delete", d.ToStd(), "Helloworld"},
      {"delete to end", d_past.ToStd(), "a"},
      {"insert", ins.ToStd(), "abce"},
      {"insert after end appends", ins_end.ToStd(), "abcd"},
      {"insert into full drops the last", full.ToStd().substr(0, 2) + std::to_string(full.Length()), "yx255"},
      {"upper a-z only", UpperCase(Str255("/lcd\x82z{")).ToStd(), "/LCD\x82Z{"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // "ATZ" and two carriage returns fill positions 1 to 5. A result of 0 means not found, which an
  // empty pattern also gives.
  EXPECT_EQ(Pos("ELM32", "ATZ\r\rELM327 v1.5"), 6);
  EXPECT_EQ(Pos("ELM32", "ELM3"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
}
