/*
 * Maps SDL2 key codes to classic numbers, and those numbers to names and back. classic_key works
 * from constant tables and needs no setup, while key_name and key_code read the shared names
 * object, which build_key_names fills from builtin_name and clear_key_names empties. Before the
 * build and after the clear, key_name gives an empty name and key_code gives 0.
 */
#include "input/input.h"

#include <array>
#include <map>
#include <utility>

namespace input {
namespace {

// The named keys beyond printable ASCII, by classic number.
constexpr std::pair<int, const char*> named_keys[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"},
    {32, "space"}, {127, "delete"},
    {256, "[0]"}, {257, "[1]"}, {258, "[2]"}, {259, "[3]"}, {260, "[4]"}, {261, "[5]"}, {262, "[6]"},
    {263, "[7]"}, {264, "[8]"}, {265, "[9]"}, {266, "[.]"}, {267, "[/]"}, {268, "[*]"}, {269, "[-]"},
    {270, "[+]"}, {271, "enter"}, {272, "equals"},
    {273, "up"}, {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"},
    {279, "end"}, {280, "page up"}, {281, "page down"},
    {282, "f1"}, {283, "f2"}, {284, "f3"}, {285, "f4"}, {286, "f5"}, {287, "f6"}, {288, "f7"},
    {289, "f8"}, {290, "f9"}, {291, "f10"}, {292, "f11"}, {293, "f12"}, {294, "f13"}, {295, "f14"},
    {296, "f15"},
    {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"},
    {305, "right ctrl"}, {306, "left ctrl"}, {307, "right alt"}, {308, "left alt"}, {309, "right meta"},
    {310, "left meta"}, {311, "left super"}, {312, "right super"}, {313, "alt gr"}, {314, "compose"},
    {315, "help"}, {316, "print screen"}, {317, "sys req"}, {318, "break"}, {319, "menu"}, {320, "power"},
    {321, "euro"}, {322, "undo"},
};

// SDL2 key codes outside ASCII, by classic number.
constexpr std::pair<SDL_Keycode, int> sdl_keys[] = {
    {SDLK_KP_0, 256}, {SDLK_KP_1, 257}, {SDLK_KP_2, 258}, {SDLK_KP_3, 259}, {SDLK_KP_4, 260},
    {SDLK_KP_5, 261}, {SDLK_KP_6, 262}, {SDLK_KP_7, 263}, {SDLK_KP_8, 264}, {SDLK_KP_9, 265},
    {SDLK_KP_PERIOD, 266}, {SDLK_KP_DIVIDE, 267}, {SDLK_KP_MULTIPLY, 268}, {SDLK_KP_MINUS, 269},
    {SDLK_KP_PLUS, 270}, {SDLK_KP_ENTER, 271}, {SDLK_KP_EQUALS, 272},
    {SDLK_UP, 273}, {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276}, {SDLK_INSERT, 277},
    {SDLK_HOME, 278}, {SDLK_END, 279}, {SDLK_PAGEUP, 280}, {SDLK_PAGEDOWN, 281},
    {SDLK_F1, 282}, {SDLK_F2, 283}, {SDLK_F3, 284}, {SDLK_F4, 285}, {SDLK_F5, 286}, {SDLK_F6, 287},
    {SDLK_F7, 288}, {SDLK_F8, 289}, {SDLK_F9, 290}, {SDLK_F10, 291}, {SDLK_F11, 292}, {SDLK_F12, 293},
    {SDLK_F13, 294}, {SDLK_F14, 295}, {SDLK_F15, 296},
    {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303},
    {SDLK_LSHIFT, 304}, {SDLK_RCTRL, 305}, {SDLK_LCTRL, 306}, {SDLK_RALT, 307}, {SDLK_LALT, 308},
    // X11's Super keys come as SDL2's GUI keys, its Menu key as SDL2's application key.
    {SDLK_LGUI, 311}, {SDLK_RGUI, 312}, {SDLK_MODE, 313},
    {SDLK_HELP, 315}, {SDLK_PRINTSCREEN, 316}, {SDLK_SYSREQ, 317}, {SDLK_PAUSE, 19}, {SDLK_APPLICATION, 319},
    {SDLK_MENU, 319}, {SDLK_POWER, 320}, {0x20ac, 321}, {SDLK_UNDO, 322}, {SDLK_CLEAR, 12},
};

// Both directions of the same pairs: by_code is indexed by the number, by_name searched by the
// name.
struct KeyNames {
  std::array<std::string, key_count> by_code;
  std::map<std::string, int> by_name;
};

KeyNames names;

// The printable ASCII keys that have a classic symbol: none for '%', the capitals, '{' to '~'.
bool classic_ascii(int key) {
  // Space (32) and delete (127) fall outside this range because named_keys already has them.
  return key > 32 && key < 123 && key != '%' && !(key >= 'A' && key <= 'Z');
}

std::string builtin_name(int key) {
  for (auto [code, name] : named_keys)
    if (code == key) return name;
  if (classic_ascii(key)) return std::string(1, static_cast<char>(key));
  // 160 becomes "world 0", 228 "world 68" and 255 "world 95".
  if (key >= 160 && key <= 255) return "world " + std::to_string(key - 160);
  return {};
}

}  // namespace

int classic_key(SDL_Keycode code) {
  // SDL2 gives character keys their character: ASCII and Latin-1 keep their numbers.
  if (code > 0 && code < 128) return code;
  // Codes 128 to 159 are not passed through: they go on to the table, find no entry and end as 0.
  if (code >= 160 && code <= 255) return code;
  // Several codes may reach one number, as application and menu both give 319, so a classic number
  // does not lead back to a single SDL2 key.
  for (auto [sdl, key] : sdl_keys)
    if (sdl == code) return key;
  return 0;
}

void build_key_names() {
  for (int key = 0; key < key_count; ++key) {
    std::string name = builtin_name(key);
    // A number without a name, such as 37 or 297, gets no entry in by_name.
    if (name.empty()) continue;
    names.by_code[key] = name;
    // Names must be unique, or the higher number would replace the lower one here. The brackets
    // see to that for the keypad: "1" is 49 and "[1]" is 257.
    names.by_name[name] = key;
  }
}

// The range check comes before the array access, so -1 or 323 gives an empty name.
std::string key_name(int key) { return key >= 0 && key < key_count ? names.by_code[key] : std::string(); }

int key_code(const std::string& name) {
  auto it = names.by_name.find(name);
  // 0 can stand for an unknown name because number 0 itself has none.
  return it == names.by_name.end() ? 0 : it->second;
}

void clear_key_names() {
  // by_code has a fixed size, so its strings are emptied in place.
  for (std::string& n : names.by_code) n.clear();
  names.by_name.clear();
}

}  // namespace input
