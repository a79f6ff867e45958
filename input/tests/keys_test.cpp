// The classic key table: every number's name and the SDL2 keys that reach it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "input/input.h"

namespace input {
namespace {

// The classic names, written out here from the key list rather than taken from the code.
std::map<int, std::string> classic_names() {
  // Irregular names are listed one by one; the regular runs are generated below.
  std::map<int, std::string> n = {
      {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
      {32, "space"}, {127, "delete"}, {266, "[.]"}, {267, "[/]"}, {268, "[*]"}, {269, "[-]"}, {270, "[+]"},
      {271, "enter"}, {272, "equals"}, {273, "up"}, {274, "down"}, {275, "right"}, {276, "left"},
      {277, "insert"}, {278, "home"}, {279, "end"}, {280, "page up"}, {281, "page down"},
      {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"},
      {305, "right ctrl"}, {306, "left ctrl"}, {307, "right alt"}, {308, "left alt"}, {309, "right meta"},
      {310, "left meta"}, {311, "left super"}, {312, "right super"}, {313, "alt gr"}, {314, "compose"},
      {315, "help"}, {316, "print screen"}, {317, "sys req"}, {318, "break"}, {319, "menu"}, {320, "power"},
      {321, "euro"}, {322, "undo"},
  };
  // The string leaves out space, listed above, and the characters with no classic name: '%', the
  // capitals and '{' to '~'. Each character's code is its number, so '!' goes to 33.
  for (const char* c = "!\"#$&'()*+,-./0123456789:;<=>?@[\\]^_`abcdefghijklmnopqrstuvwxyz"; *c; ++c)
    n[static_cast<unsigned char>(*c)] = std::string(1, *c);
  for (int k = 0; k < 10; ++k) n[256 + k] = "[" + std::to_string(k) + "]";
  // Runs from 282 for "f1" to 296 for "f15", so 297 to 299 stay without a name.
  for (int k = 0; k < 15; ++k) n[282 + k] = "f" + std::to_string(k + 1);
  for (int k = 160; k <= 255; ++k) n[k] = "world " + std::to_string(k - 160);
  return n;
}

// The name tables are shared by the whole program, so each test fills them and empties them again.
class Keys : public testing::Test {
 protected:
  void SetUp() override { build_key_names(); }
  void TearDown() override { clear_key_names(); }
};

TEST_F(Keys, EveryNumberHasItsClassicNameOrNone) {
  const auto expected = classic_names();
  // Walks all 323 numbers, not just the expected ones, so that a name given to a number that
  // should have none fails as well.
  for (int key = 0; key < key_count; ++key) {
    auto it = expected.find(key);
    const std::string name = it == expected.end() ? "" : it->second;
    EXPECT_EQ(key_name(key), name) << key;
    // The way back is checked for named numbers alone, as an unnamed one has no name to look up.
    if (!name.empty()) EXPECT_EQ(key_code(name), key) << name;
  }
  for (const char* unnamed : {"%", "{", "|", "}", "~", "A", "unknown key", ""}) EXPECT_EQ(key_code(unnamed), 0) << unnamed;
  // These two numbers lie one step outside either end of the valid range, 0 to 322.
  EXPECT_EQ(key_name(-1), "");
  EXPECT_EQ(key_name(key_count), "");
}

// Needs no fixture, because classic_key reads constant tables and not the built names.
TEST(ClassicKey, SdlKeysReachTheirClassicNumbers) {
  // The codes expected to give 0 lie just past the ranges: 0x9f is one below the Latin-1 run that
  // starts at 160, 0x100 one above its end at 255, and F16 follows the last function key with a
  // number.
  const std::pair<SDL_Keycode, int> cases[] = {
      {SDLK_a, 'a'}, {SDLK_1, '1'}, {SDLK_PERCENT, 37}, {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13},
      {SDLK_DELETE, 127}, {0xe4, 228} /* a with diaeresis: "world 68" */, {0xff, 255}, {0x20ac, 321},
      {SDLK_KP_1, 257}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272}, {SDLK_UP, 273}, {SDLK_PAGEDOWN, 281},
      {SDLK_F1, 282}, {SDLK_F15, 296}, {SDLK_NUMLOCKCLEAR, 300}, {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305},
      {SDLK_LGUI, 311}, {SDLK_RGUI, 312}, {SDLK_MODE, 313}, {SDLK_APPLICATION, 319}, {SDLK_MENU, 319},
      {SDLK_PRINTSCREEN, 316}, {SDLK_SYSREQ, 317}, {SDLK_PAUSE, 19}, {SDLK_POWER, 320}, {SDLK_UNDO, 322},
      {SDLK_CLEAR, 12}, {SDLK_F16, 0}, {0x100, 0}, {0x9f, 0}, {SDLK_UNKNOWN, 0},
  };
  for (auto [code, key] : cases) EXPECT_EQ(classic_key(code), key) << code;
}

}  // namespace
}  // namespace input
