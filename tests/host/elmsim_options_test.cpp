// quivelan-elmsim's command line: each option in both of its forms, and every wrong one
// named with its value.
#include "host/elmsim_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds all that the parser gives back, so a test can look at one field of a Parse(...) in place.
struct Parsed {
  bool ok;
  host::ElmSimOptions options;
  std::string error;
};

// Takes the words by value to put the program's name in front of them, where argv has it; the
// options start after it.
Parsed Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "quivelan-elmsim");
  Parsed p;
  p.ok = host::ParseElmSimOptions(static_cast<int>(words.size()), words.data(), &p.options, &p.error);
  return p;
}

TEST(ElmSimOptions, EachOptionInBothForms) {
  struct Case {
    std::vector<const char*> words;
    bool pty;
    // -1 while the pty serves, because 0 is a port that can be asked for: `--tcp=0` gives 0 and no
    // pty. A later --pty undoes --tcp, so `--tcp 65535 --pty` is back at -1.
    int tcp;
    const char* bind;
    // 0 where no speed was given; it cannot be mistaken for a given one, as those start at 110.
    uint32_t baud;
  } cases[] = {
      {{}, true, -1, "127.0.0.1", 0},
      {{"--tcp", "5000"}, false, 5000, "127.0.0.1", 0},
      {{"--tcp=5000"}, false, 5000, "127.0.0.1", 0},
      {{"--tcp=0", "--bind=0.0.0.0"}, false, 0, "0.0.0.0", 0},
      {{"--tcp", "65535", "--pty"}, true, -1, "127.0.0.1", 0},
      {{"--baud", "110"}, true, -1, "127.0.0.1", 110},
      {{"--baud=115200", "--verbose"}, true, -1, "127.0.0.1", 115200},
      // A value that looks like an option is the option's value all the same.
      {{"--bind", "--pty"}, true, -1, "--pty", 0},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.words);
    // The options of a refused command line are not worth comparing, so the test stops here.
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.pty, c.pty);
    EXPECT_EQ(p.options.tcp_port, c.tcp);
    EXPECT_EQ(p.options.bind, c.bind);
    EXPECT_EQ(p.options.baud, c.baud);
  }
  Parsed both = Parse({"--car=car.toml", "--verbose"});
  ASSERT_TRUE(both.ok) << both.error;
  EXPECT_EQ(both.options.car, "car.toml");
  EXPECT_TRUE(both.options.verbose);
  EXPECT_EQ(Parse({"--replay", "run.trace"}).options.replay, "run.trace");
}

TEST(ElmSimOptions, AWrongOneIsNamedWithItsValue) {
  // Of --car and --replay the later one is named, with its value. A missing value and an empty one
  // are told apart, while 5 (too low) and 9600x (not a number) share the text that gives the
  // range.
  struct Case {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{"--baud", "5"}, "--baud '5': the line speed is from 110 to 115200 baud"},
      {{"--baud=9600x"}, "--baud '9600x': the line speed is from 110 to 115200 baud"},
      {{"--tcp", ""}, "--tcp needs a value, not an empty one"},
      {{"--tcp="}, "--tcp needs a value, not an empty one"},
      {{"--tcp", "70000"}, "--tcp '70000': a port is a number from 0 to 65535"},
      {{"--tcp", "-1"}, "--tcp '-1': a port is a number from 0 to 65535"},
      {{"--tcp"}, "--tcp needs a value"},
      {{"--car", ""}, "--car needs a value, not an empty one"},
      {{"--bind="}, "--bind needs a value, not an empty one"},
      {{"--serial"}, "unknown option '--serial'"},
      {{"--serial=/dev/ttyS0"}, "unknown option '--serial=/dev/ttyS0'"},
      {{"-tcp", "5000"}, "unknown option '-tcp'"},
      {{"--verbose=yes"}, "--verbose takes no value"},
      {{"--car", "a.toml", "--replay", "b.trace"},
       "--replay 'b.trace': --car and --replay serve one chip each, and there is one"},
      {{"--replay", "b.trace", "--car", "a.toml"},
       "--car 'a.toml': --car and --replay serve one chip each, and there is one"},
      // What is shown of a value cannot act on the terminal.
      {{"--baud", "\x1b[2J"}, "--baud '\\x1B[2J': the line speed is from 110 to 115200 baud"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.words);
    // The expected text is printed on a failure to tell which row it was.
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

}  // namespace
