// Fonts, layout and text meshes with real fonts in a real OpenGL context (the X display of
// gl_test.cpp's environment, which this executable shares).
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "renderer/camera.h"
#include "renderer/draw.h"
#include "renderer/fonts.h"
#include "renderer/mesh_count.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/sworph.h"
#include "renderer/tests/test_window.h"
#include "renderer/transition.h"

namespace renderer {
namespace {

namespace fs = std::filesystem;

constexpr int window_w = 400, window_h = 300;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::string read_log() {
  std::ifstream in("log.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Text : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_.open("text test", window_w, window_h);
    if (HasFatalFailure()) return;
    dir_ = fs::temp_directory_path() / ("text_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    font_table().clear();
    enter_system_faces(font_table(), system_faces());
    sans_ = get_font("DejaVu Sans");
    serif_ = get_font("Liberation Serif");
  }
  static void TearDownTestSuite() {
    scenes().new_scene.clear();
    destroy_fonts();
    font_table().clear();
    window_.close();
    fs::remove_all(dir_);
  }
  void SetUp() override {
    scenes().new_scene.clear();
    view_ = View{};
    view_.width = window_w;
    view_.height = window_h;
    sworph().t = 1;
    glViewport(0, 0, window_w, window_h);
    camera_home();
  }

  // Width of a text by the font's own advances, as layout measures it.
  static float width_of(const GLFont* f, std::string_view s, float g) {
    float w = 0;
    for (unsigned char c : s) w += static_cast<float>(font_glyphs(*f)[c].advance) * g / static_cast<float>(f->line_height);
    return w;
  }

  static VUnit text_unit(const std::string& text, const GLFont* font, Vec3 size, Vec2 font_size) {
    VUnit v;
    v.shape_type = shape_tetroid;
    v.text = text;
    v.font = const_cast<GLFont*>(font);
    v.size = size;
    v.font_size = font_size;
    v.matrix = identity();
    return v;
  }

  // A container followed by the texts that flow into it, laid out in order.
  static VUnitList& flow(Vec3 container, const VUnitList& texts) {
    auto& scene = scenes().new_scene;
    scene.clear();
    VUnit c;
    c.shape_type = shape_slab;
    c.size = container;
    c.matrix = identity();
    scene.push_back(c);
    for (const VUnit& t : texts) {
      scene.push_back(t);
      scene.back().flowing = 1;
      scene.back().parent = 0;
      scene.back().index = static_cast<int>(scene.size()) - 1;
    }
    for (std::size_t i = 0; i < scene.size(); ++i) lay_out(static_cast<int>(i));
    return scene;
  }

  static inline TestWindow window_;
  static inline View view_;
  static inline fs::path dir_;
  static inline GLFont* sans_ = nullptr;
  static inline GLFont* serif_ = nullptr;
};

TEST_F(Text, FontHasItsAtlasGlyphTableAndMetrics) {
  ASSERT_TRUE(sans_);
  EXPECT_EQ(sans_->side, 1024);
  EXPECT_EQ(sans_->name, "DejaVu Sans");
  EXPECT_GT(sans_->line_height, 56u);
  EXPECT_GT(sans_->ascender, 40u);
  EXPECT_LT(sans_->ascender, sans_->line_height);
  ASSERT_EQ(font_atlas(*sans_).size(), 1024u * 1024u);
  EXPECT_TRUE(glIsTexture(font_texture(*sans_)));
  // Compare with FreeType's own rendering at the described size of 56 pixels.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, font_table().at("DejaVu Sans").c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 56, 0);
  for (unsigned char c : std::string("Agx|")) {
    ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
    const Glyph& g = font_glyphs(*sans_)[c];
    const FT_Bitmap& b = face->glyph->bitmap;
    EXPECT_EQ(g.left, face->glyph->bitmap_left - 4) << c;
    EXPECT_EQ(g.top, face->glyph->bitmap_top + 4) << c;
    EXPECT_EQ(g.atlas_x, c % 16 * 64) << c;
    EXPECT_EQ(g.atlas_y, c / 16 * 64) << c;
    EXPECT_EQ(g.width, b.pitch + 8) << c;
    EXPECT_EQ(g.height, static_cast<int>(b.rows) + 8) << c;
    EXPECT_EQ(g.advance, face->glyph->advance.x / 64) << c;
    EXPECT_EQ(g.right, g.width + g.left) << c;
    for (unsigned y = 0; y < b.rows; ++y)
      for (unsigned x = 0; x < b.width; ++x)
        ASSERT_EQ(sans_->atlas[(g.atlas_y + 4 + y) * 1024 + g.atlas_x + 4 + x], b.buffer[y * b.pitch + x]) << c;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  EXPECT_EQ(font_glyphs(*sans_)[' '].width, 8) << "a blank has no bitmap, only its margins";
  EXPECT_GT(font_glyphs(*sans_)[' '].advance, 0);
}

TEST_F(Text, GlyphsStayInsideTheirCellsInEveryFont) {
  // Wide glyphs (Æ, W, ¼ ...) and the tall ones of the last row are clipped to their cells: the
  // margins of every cell stay empty and nothing lies beyond the atlas.
  for (const auto& [family, path] : font_table()) {
    GLFont* f = get_font(family);
    ASSERT_EQ(font_atlas(*f).size(), 1024u * 1024u) << family;
    for (int c = 0; c < 256; ++c) {
      const Glyph& g = font_glyphs(*f)[c];
      if (g.width == 0) continue;
      EXPECT_LE(g.width, 64) << family << " " << c;
      EXPECT_LE(g.height, 64) << family << " " << c;
      const int cx = c % 16 * 64, cy = c / 16 * 64;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          const bool margin = x < 4 || y < 4 || x >= 60 || y >= 60;
          if (margin) {
            ASSERT_EQ(f->atlas[(cy + y) * 1024 + cx + x], 0) << family << " " << c << " " << x << "," << y;
          }
        }
    }
  }
}

TEST_F(Text, CacheIgnoresCaseAndReplacesUnknownNamesOnce) {
  EXPECT_EQ(get_font("dejavu SANS"), sans_);
  fs::remove("log.txt");
  GLFont* replaced = get_font("No Such Family");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->name, "times new roman");
  EXPECT_EQ(get_font("Another Missing One"), replaced);
  EXPECT_EQ(get_font(""), replaced);
  const std::string serif_path = matched_font_file("times new roman");
  EXPECT_EQ(fs::path(serif_path).filename(), "LiberationSerif-Regular.ttf");
  EXPECT_EQ(read_log(), "Creating font 'times new roman'... WARNING replacing with 'Times New Roman'... from '" +
                            serif_path + "'... ok\n");
  EXPECT_GT(replaced->line_height, 0u);
}

TEST_F(Text, NoContextIsRaisedAndNothingCached) {
  destroy_fonts();
  ASSERT_EQ(SDL_GL_MakeCurrent(window_.window, nullptr), 0);
  try {
    get_font("DejaVu Serif");
    ADD_FAILURE() << "no error raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "GLFont: no current context");
  }
  GLFont f;
  EXPECT_THROW(create_font(f, font_table().at("DejaVu Serif")), std::runtime_error);
  ASSERT_EQ(SDL_GL_MakeCurrent(window_.window, window_.context), 0);
  EXPECT_EQ(loaded_fonts(), 0);
  EXPECT_GT(get_font("DejaVu Serif")->line_height, 0u);
  sans_ = get_font("DejaVu Sans");
  serif_ = get_font("Liberation Serif");
}

TEST_F(Text, RebuildUploadsEveryFontAgainAndCountsThem) {
  GLFont* unused = get_font("DejaVu Sans Mono");
  const int n = loaded_fonts();
  ASSERT_GE(n, 3);
  ASSERT_TRUE(glIsTexture(font_texture(*sans_)));
  const std::vector<unsigned char> atlas = sans_->atlas;
  fs::remove("log.txt");
  rebuild_gpu_resources();
  EXPECT_EQ(read_log(), "  Rebuilding " + std::to_string(n) + " fonts... ok\n");
  ASSERT_TRUE(glIsTexture(sans_->texture)) << "an uploaded atlas is uploaded again";
  EXPECT_EQ(font_texture(*sans_), sans_->texture);
  glBindTexture(GL_TEXTURE_2D, sans_->texture);
  std::vector<unsigned char> level(atlas.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, level.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_TRUE(level == atlas);
  // A font that has drawn nothing yet still gets its atlas when it first does.
  EXPECT_EQ(unused->texture, 0u);
  EXPECT_TRUE(glIsTexture(font_texture(*unused)));
  EXPECT_EQ(loaded_fonts(), n);
}

TEST_F(Text, AtlasAndTextureAreMadeOnFirstUseWithTheTableOfTheRenderedGlyphs) {
  // The table comes from the glyphs' bitmap boxes before anything is rendered: it must be the
  // table that rendering every glyph gives, in every font and for every byte value.
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const auto& [family, path] : font_table()) {
    GLFont font;
    create_font(font, path);
    EXPECT_FALSE(font.glyphs_loaded) << family;
    EXPECT_TRUE(font.atlas.empty()) << family;
    EXPECT_EQ(font.texture, 0u) << family;
    ASSERT_EQ(font.side, 1024) << family;
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    FT_Set_Pixel_Sizes(face, 56, 0);
    std::vector<unsigned char> atlas(1024 * 1024, 0);
    for (int c = 0; c < 256; ++c) {
      const Glyph& g = font_glyphs(font)[c];
      if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
        EXPECT_EQ(g.width, 0) << family << " " << c;
        continue;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& b = slot->bitmap;
      const int w = std::min(b.pitch, 56), h = std::min(static_cast<int>(b.rows), 56);
      const std::int16_t expected[8] = {
          static_cast<std::int16_t>(slot->bitmap_left - 4), static_cast<std::int16_t>(slot->bitmap_top + 4),
          static_cast<std::int16_t>(c % 16 * 64),           static_cast<std::int16_t>(c / 16 * 64),
          static_cast<std::int16_t>(w + 8),                 static_cast<std::int16_t>(h + 8),
          static_cast<std::int16_t>(slot->advance.x / 64),  static_cast<std::int16_t>(w + 8 + slot->bitmap_left - 4)};
      const std::int16_t entry[8] = {g.left, g.top, g.atlas_x, g.atlas_y, g.width, g.height, g.advance, g.right};
      ASSERT_EQ(std::memcmp(entry, expected, sizeof entry), 0) << family << " " << c;
      for (int y = 0; y < h; ++y)
        std::memcpy(&atlas[(c / 16 * 64 + 4 + y) * 1024 + c % 16 * 64 + 4], b.buffer + y * b.pitch, w);
    }
    FT_Done_Face(face);
    EXPECT_TRUE(font_atlas(font) == atlas) << family;
    const unsigned texture = font_texture(font);
    EXPECT_TRUE(glIsTexture(texture)) << family;
    EXPECT_EQ(font_texture(font), texture) << family << ": uploaded once";
  }
  FT_Done_FreeType(library);
}

TEST_F(Text, BrokenAndMissingFontFilesGiveEmptyFontsThatMeasureNothing) {
  const std::string good = font_table().at("DejaVu Sans");
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::pair<std::string, std::string> files[] = {
      {"truncated.ttf", bytes.substr(0, 2000)},
      {"header_only.ttf", bytes.substr(0, 12)},
      {"noise.ttf", std::string(5000, '\x5a')},
      {"empty.ttf", ""},
  };
  std::vector<std::string> paths = {"/no/such/font.ttf", dir_.string()};
  for (const auto& [name, content] : files) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    paths.push_back((dir_ / name).string());
  }
  for (const std::string& path : paths) {
    GLFont f;
    create_font(f, path);
    EXPECT_EQ(f.line_height, 0u) << path;
    VUnit v = text_unit("Hello world\nagain", &f, {10, 0, 0}, {2, 2});
    EXPECT_EQ(text_width("Hello", &f, 2), 0) << path;
    EXPECT_EQ(line_break("Hello", &f, 2, 1), 5u) << path;
    const TextMesh m = build_text_geometry(v);
    EXPECT_TRUE(m.glyphs.empty() && m.cells.empty()) << path;
  }
}

TEST_F(Text, AFontFileChangedAfterTheFontWasMadeChangesNothingOfIt) {
  // The atlas is rendered when text first needs it, from the file as it was when the font was
  // made: a file cut short or overwritten in place meanwhile must not change or fault it.
  const std::string original = font_table().at("DejaVu Sans");
  std::string other;
  {
    std::ifstream in(font_table().at("Liberation Serif"), std::ios::binary);
    other.assign(std::istreambuf_iterator<char>(in), {});
  }
  GLFont reference;
  create_font(reference, original);
  const std::vector<unsigned char> expected = font_atlas(reference);
  const std::pair<const char*, std::string> changes[] = {{"cut short", "x"}, {"emptied", ""}, {"overwritten", other}};
  for (const auto& [change, content] : changes) {
    const fs::path copy = dir_ / "changing.ttf";
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
    GLFont f;
    create_font(f, copy.string());
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << content;  // the same file, in place
    EXPECT_TRUE(std::memcmp(font_glyphs(f).data(), font_glyphs(reference).data(), sizeof(Glyph) * 256) == 0) << change;
    EXPECT_TRUE(font_atlas(f) == expected) << change;
    EXPECT_TRUE(glIsTexture(font_texture(f))) << change;
  }
}

TEST_F(Text, LineBreaksFollowTheFontsAdvances) {
  const float g = 3;
  const GLFont* f = sans_;
  const float ab = width_of(f, "ab", g), ab_blank = width_of(f, "ab ", g);
  struct Case {
    std::string text;
    float width;
    std::size_t expected;
  };
  const Case cases[] = {
      {"ab cd", ab_blank + width_of(f, "c", g) * 0.5f, 3},  // the blank is taken, the word moves on
      {"ab cd", ab + width_of(f, " ", g) * 0.5f, 3},        // a blank that overflows ends the line too
      {"ab\ncd", 1000, 3},                                  // the newline ends its line and is taken
      {"abcdef", ab + 0.01f, 2},                            // a word longer than the line is cut
      {"ab\xe9" "cd", ab + width_of(f, "\xe9", g) + 0.1f, 3},  // 0xE9 is a break opportunity
      {"abcd", width_of(f, "a", g) * 0.5f, 0},             // not even the first glyph fits
      {std::string("ab\0cd", 5), 1000, 2},                  // the NUL ends the text
      {"", 10, 0},
      {"ab cd", inf, 5},
      {"ab cd", nan, 5},
      {"ab cd", -inf, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(line_break(c.text, f, g, c.width), c.expected) << c.text << " " << c.width;
  EXPECT_FLOAT_EQ(text_width("ab", f, g), ab);
  EXPECT_FLOAT_EQ(text_width("abcd", f, g, 2), ab);
  EXPECT_FLOAT_EQ(text_width(std::string_view("ab\0cd", 5), f, g), ab);
  EXPECT_EQ(text_width("ab", nullptr, g), 0);
}

TEST_F(Text, StandAloneTextMeasuresItsLines) {
  auto& scene = scenes().new_scene;
  const float g = 2, l = 3;
  scene.push_back(text_unit("abc", sans_, {0, 0, 0}, {g, l}));
  scene.push_back(text_unit("ab cd ef", sans_, {width_of(sans_, "ab c", g), 0, 0}, {g, l}));
  scene.push_back(text_unit("Wide", sans_, {width_of(sans_, "W", g) * 0.5f, 0, 0}, {g, l}));
  for (int i = 0; i < 3; ++i) lay_out(i);
  EXPECT_FLOAT_EQ(scene[0].extent.x, width_of(sans_, "abc", g));
  EXPECT_FLOAT_EQ(scene[0].extent.y, l);
  EXPECT_FLOAT_EQ(scene[1].extent.y, 3 * l);  // "ab " "cd " "ef"
  EXPECT_FLOAT_EQ(scene[2].extent.y, l);      // the first glyph does not fit: layout stops there
}

TEST_F(Text, FlowedTextsRunOnIntoAGrowingContainer) {
  const float l = 10;
  auto& scene = flow({200, 0, 5}, {text_unit("one\n", sans_, {1, 1, 1}, {5, l}), text_unit("two\n", sans_, {1, 1, 1}, {5, l}),
                                   text_unit("three\n", sans_, {1, 1, 1}, {5, l})});
  EXPECT_FLOAT_EQ(scene[0].extent.y, 30);  // the top of the third line + 10
  ASSERT_EQ(scene[0].line_table.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const VUnit& t = scene[1 + i];
    EXPECT_FLOAT_EQ(t.flow_start.y, 10.0f * i) << i;
    EXPECT_EQ(t.first_line, i);
    EXPECT_FLOAT_EQ(scene[0].line_table[i].x, 10.0f * i);
    EXPECT_NEAR(scene[0].line_table[i].y + scene[0].line_table[i].z, l, 1e-4);
    EXPECT_FLOAT_EQ(t.translate.z, 5);
  }
  // Without newlines the second text starts where the first ended.
  auto& run_on = flow({200, 0, 1}, {text_unit("ab ", sans_, {1, 1, 1}, {5, l}), text_unit("cd", sans_, {1, 1, 1}, {5, l})});
  EXPECT_FLOAT_EQ(run_on[2].flow_cursor.x, width_of(sans_, "ab ", 5));
  EXPECT_FLOAT_EQ(run_on[2].flow_start.y, 0);
  EXPECT_FLOAT_EQ(run_on[0].flow_cursor.x, width_of(sans_, "ab cd", 5));
}

TEST_F(Text, FullContainerClipsItsTextsToTheLastLineThatFits) {
  auto& scene = flow({200, 25, 0}, {text_unit("one\n", sans_, {1, 1, 1}, {5, 10}), text_unit("two\n", sans_, {1, 1, 1}, {5, 10}),
                                    text_unit("three\n", sans_, {1, 1, 1}, {5, 10})});
  EXPECT_FLOAT_EQ(scene[1].extent.y, 20);
  EXPECT_FLOAT_EQ(scene[2].extent.y, 15);  // lines 10 to 20 fit in 25: the second text shows its line
  EXPECT_FLOAT_EQ(scene[3].extent.y, 5);   // top 20 + 10 > 25: no line, nothing drawn
  EXPECT_FALSE(build_text_geometry(scene[2]).glyphs.empty());
  EXPECT_TRUE(build_text_geometry(scene[3]).glyphs.empty());
  // A container exactly one line high shows that line.
  auto& one = flow({200, 10, 0}, {text_unit("fits", sans_, {1, 1, 1}, {5, 10})});
  EXPECT_FLOAT_EQ(one[1].extent.y, 10);
  EXPECT_EQ(build_text_geometry(one[1]).glyphs.size(), 16u);
}

TEST_F(Text, TwoLineHeightsOnOneLineTakeTheLargerParts) {
  auto& scene = flow({500, 0, 0}, {text_unit("big ", sans_, {1, 1, 1}, {20, 20}), text_unit("small", serif_, {1, 1, 1}, {8, 8})});
  const Vec3 line = scene[0].line_table[0];
  const float sans_above = 20.0f * sans_->ascender / sans_->line_height;
  const float serif_below = 8.0f * (serif_->line_height - serif_->ascender) / serif_->line_height;
  EXPECT_FLOAT_EQ(line.y, std::max(sans_above, 8.0f * serif_->ascender / serif_->line_height));
  EXPECT_FLOAT_EQ(line.z, std::max(20.0f * (sans_->line_height - sans_->ascender) / sans_->line_height, serif_below));
}

TEST_F(Text, GlyphWiderThanItsContainerEndsTheFlow) {
  auto& scene = flow({1, 0, 0}, {text_unit("Wide text", sans_, {1, 1, 1}, {5, 10}), text_unit("next", sans_, {1, 1, 1}, {5, 10})});
  EXPECT_EQ(scene[0].line_table.size(), 1u);
  EXPECT_TRUE(build_text_geometry(scene[1]).glyphs.empty());
  EXPECT_TRUE(build_text_geometry(scene[1]).cells.empty());
}

// A morphing tetroid's record is meshed from its interpolated fields: the text of the morph at
// that point, in the from unit's font, between the two places.
TEST_F(Text, AMorphRecordMeshesTheMorphingText) {
  auto& scene = scenes().new_scene;
  scene = {text_unit("shared12345", sans_, {0, 0, 0}, {4, 6}), text_unit("sharedABCDE", sans_, {0, 0, 0}, {4, 6})};
  for (int i = 0; i < 2; ++i) lay_out(i);
  scene[1].world_position = {40, 0, 0};  // what placing it 40 to the right gives
  VUnit record;
  record.from_unit = &scene[0];
  record.to_unit = &scene[1];
  for (float s : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
    SCOPED_TRACE(s);
    record.buffers.free();
    interpolate(record, s);
    const std::string expected = text_morph("shared12345", "sharedABCDE", s);
    EXPECT_EQ(record.text, expected);
    const TextMesh m = build_text_geometry(record);
    ASSERT_EQ(m.glyphs.size(), 4 * expected.size());  // no blanks: one quad per byte
    // The first glyph moves with the record, the line's width follows the text.
    const float x0 = 40 * s + font_glyphs(*sans_)['s'].left * 4.0f / sans_->line_height;
    EXPECT_NEAR(std::min(m.glyphs[1].position[0], m.glyphs[2].position[0]), x0, 1e-3);
    EXPECT_NEAR(m.cells.back().position[0] - m.cells.front().position[0], width_of(sans_, expected, 4), 1e-3);
  }
  scene.clear();
}

// A sworph keeps a text's mesh from frame to frame only while its record would be meshed the
// same: whatever moves, re-types, recolours, resizes or bends is built again each frame, and
// every mesh drawn is byte for byte the one that its record's fields make at that frame.
TEST_F(Text, ASworphKeepsOnlyTheTextMeshesThatWouldComeOutTheSame) {
  struct Case {
    const char* what;
    std::function<void(VUnit&)> change;  // made to the to unit
    bool kept;
  };
  const Case cases[] = {
      {"nothing changes", [](VUnit&) {}, true},
      {"it moves", [](VUnit& v) { v.world_position.x += 5; }, false},
      {"it turns", [](VUnit& v) { v.world_angles.z = 30; }, false},
      {"its text changes", [](VUnit& v) { v.text = "another line of words"; }, false},
      {"its glyphs fade", [](VUnit& v) { v.font_color.w = 0.5f; }, false},
      {"its cells colour", [](VUnit& v) { v.color = {1, 0, 0, 1}; }, false},
      {"its size changes", [](VUnit& v) { v.font_size = {5, 7}; }, false},
      {"it bends", [](VUnit& v) { v.deformation = 1; }, false},
  };
  const auto same = [](const VertexBuffer& b, auto span) {
    return b.data() && b.size() == span.size_bytes() && std::memcmp(b.data(), span.data(), b.size()) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& scene = scenes().new_scene;
    scene = {text_unit("a line that stays", sans_, {0, 0, 0}, {4, 6}), text_unit("a line that stays", sans_, {0, 0, 0}, {4, 6})};
    for (VUnit& v : scene) {
      v.color = {0.2f, 0.4f, 0.6f, 0.8f};
      v.parent_extent = {30, 30, 30};
      v.world_position = {-10, 3, 2};
    }
    c.change(scene[1]);
    for (int i = 0; i < 2; ++i) lay_out(i);
    VUnitList& records = scenes().transitions;
    records.assign(1, VUnit{});
    records[0].from_unit = &scene[0];
    records[0].to_unit = &scene[1];
    const long builds = mesh_builds();
    const std::byte* first = nullptr;
    for (float t : {0.1f, 0.3f, 0.6f, 0.9f}) {
      sworph().t = t;
      interpolate_transitions();
      draw_list_frame(view_, records, false, nullptr);
      const VUnit& r = records[0];
      if (!first) first = r.buffers[positions].data();
      if (c.kept) {
        EXPECT_EQ(r.buffers[positions].data(), first) << t;
      }
      const TextMesh m = build_text_geometry(r);
      ASSERT_FALSE(m.glyphs.empty());
      EXPECT_TRUE(same(r.buffers[positions], m.glyphs)) << t;
      EXPECT_TRUE(same(r.buffers[indices], m.glyph_indices)) << t;
      EXPECT_TRUE(same(r.buffers[caret_segments], m.cells)) << t;
      EXPECT_TRUE(same(r.buffers[spare], m.cell_indices)) << t;
    }
    EXPECT_EQ(mesh_builds() - builds, c.kept ? 1 : 4);
    sworph().t = 1;
    records.clear();
    scene.clear();
  }
}

// A rebuilt scene takes over the text meshes of the shown one where they would come out the
// same: in the same place of the list (the vunit index is in every vertex) and from equal fields.
TEST_F(Text, ARebuiltSceneTakesOverOnlyTheTextMeshesThatStayTheSame) {
  const auto unit = [&](const std::string& text, float x) {
    VUnit v = text_unit(text, sans_, {0, 0, 0}, {4, 6});
    v.extent = {width_of(sans_, text, 4), 6, 0};
    translate(v.matrix, {x, 0, 0});
    return v;
  };
  VUnitList shown = {unit("stays", 0), unit("typed", 0), unit("moves", 0), unit("first", 0), unit("second", 0)};
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i].index = static_cast<int>(i);
  draw_list_frame(view_, shown, false, nullptr);
  std::vector<const std::byte*> before;
  for (const VUnit& v : shown) before.push_back(v.buffers[positions].data());
  // The last two change places: equal texts, but each at the other's index.
  VUnitList fresh = {unit("stays", 0), unit("typed!", 0), unit("moves", 3), unit("second", 0), unit("first", 0)};
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i].index = static_cast<int>(i);
  adopt_text_meshes(shown, fresh);
  EXPECT_EQ(fresh[0].buffers[positions].data(), before[0]);
  EXPECT_FALSE(shown[0].buffers[positions]) << "a mesh has one owner";
  for (int i = 1; i < 5; ++i) {
    EXPECT_FALSE(fresh[i].buffers[positions]) << i;
    EXPECT_EQ(shown[i].buffers[positions].data(), before[i]) << i;
  }
  const long builds = mesh_builds();
  draw_list_frame(view_, fresh, false, nullptr);
  EXPECT_EQ(mesh_builds(), builds + 4);
  EXPECT_EQ(fresh[0].buffers[positions].data(), before[0]);
  const TextMesh m = build_text_geometry(fresh[0]);
  const VertexBuffer& kept = fresh[0].buffers[positions];
  ASSERT_EQ(kept.size(), m.glyphs.size_bytes());
  EXPECT_EQ(std::memcmp(kept.data(), m.glyphs.data(), kept.size()), 0);
}

// A mesh taken over for another vunit index carries that index in every vertex, in the client
// copy and in the buffer object alike; one made from other fields is not taken.
TEST_F(Text, ATakenMeshCarriesItsNewIndex) {
  VUnit from = text_unit("index", sans_, {0, 0, 0}, {4, 6});
  from.extent = {width_of(sans_, "index", 4), 6, 0};
  from.index = 2;
  VUnitList list = {from};
  draw_list_frame(view_, list, false, nullptr);
  VUnit other = list[0];
  other.font_size = {4, 7};
  EXPECT_FALSE(take_text_mesh(other, list[0]));
  VUnit to = list[0];
  to.index = 5;
  ASSERT_TRUE(take_text_mesh(to, list[0]));
  EXPECT_FALSE(list[0].buffers[positions]);
  EXPECT_TRUE(text_mesh_current(to));
  const TextMesh m = build_text_geometry(to);
  for (auto [slot, expected] : {std::pair{positions, m.glyphs}, std::pair{caret_segments, m.cells}}) {
    const VertexBuffer& b = to.buffers[slot];
    ASSERT_EQ(b.size(), expected.size_bytes());
    ASSERT_GT(b.size(), 0u);
    EXPECT_EQ(std::memcmp(b.data(), expected.data(), b.size()), 0);
    std::vector<std::byte> uploaded(b.size());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.name());
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, b.size(), uploaded.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    EXPECT_EQ(std::memcmp(uploaded.data(), expected.data(), b.size()), 0);
    EXPECT_EQ(expected[0].vunit, 5u);
  }
}

// Text that stays as it was through a rebuild and a whole sworph is meshed once: the new unit
// takes the shown one's mesh, the record takes it at the start and hands it back at the end.
TEST_F(Text, TextThatStaysIsMeshedOnceThroughARebuildAndASworph) {
  auto& s = scenes();
  const auto unit = [&](const std::string& text) {
    VUnit v = text_unit(text, sans_, {0, 0, 0}, {4, 6});
    v.extent = {width_of(sans_, text, 4), 6, 0};
    v.index = 0;
    return v;
  };
  s.shown = {unit("stays as it was")};
  draw_list_frame(view_, s.shown, false, nullptr);
  const std::byte* mesh = s.shown[0].buffers[positions].data();
  const long builds = mesh_builds();
  s.new_scene = {unit("stays as it was")};
  adopt_text_meshes(s.shown, s.new_scene);
  start_sworph();
  ASSERT_EQ(s.transitions.size(), 1u);
  for (float t : {0.0f, 0.2f, 0.7f}) {
    sworph().t = t;
    interpolate_transitions();
    draw_list_frame(view_, s.transitions, false, nullptr);
    EXPECT_EQ(s.transitions[0].buffers[positions].data(), mesh) << t;
  }
  commit(nullptr);
  draw_list_frame(view_, s.shown, false, nullptr);
  EXPECT_EQ(s.shown[0].buffers[positions].data(), mesh);
  EXPECT_EQ(mesh_builds(), builds);
  s.shown.clear();
}

TEST_F(Text, MeshVerticesFollowTheDescribedLayout) {
  VUnit v = text_unit("A b", sans_, {0, 0, 0}, {4, 6});
  v.index = 7;
  v.color = {1, 0.5f, 0, 1};
  v.font_color = {0, 0, 1, 0.5f};
  translate(v.matrix, {100, 200, 300});
  scenes().new_scene.push_back(v);
  lay_out(0);
  v = scenes().new_scene[0];
  const TextMesh m = build_text_geometry(v);
  ASSERT_EQ(m.glyphs.size(), 8u);  // 'A' and 'b'; the blank has none
  ASSERT_EQ(m.glyph_indices.size(), 8u);
  const float gx = 4.0f / sans_->line_height, gy = 6.0f / sans_->line_height;
  const Glyph& a = font_glyphs(*sans_)['A'];
  const float top = (sans_->line_height - sans_->ascender) * gy + a.top * gy - 6;
  const TextVertex& v0 = m.glyphs[0];
  EXPECT_FLOAT_EQ(v0.position[0], 100 + a.left * gx + a.width * gx);
  EXPECT_FLOAT_EQ(v0.position[1], 200 + top - a.height * gy);
  EXPECT_FLOAT_EQ(v0.position[2], 300);
  EXPECT_FLOAT_EQ(m.glyphs[2].position[1], 200 + top);
  EXPECT_EQ(v0.normal[2], -1);
  EXPECT_EQ(v0.texcoord[0], static_cast<std::int16_t>((a.atlas_x + a.width) * 64));
  EXPECT_EQ(v0.texcoord[1], static_cast<std::int16_t>((a.atlas_y + a.height) * 64));
  EXPECT_EQ(m.glyphs[2].texcoord[0], a.atlas_x * 64);
  EXPECT_EQ((std::array<int, 4>{v0.colour[0], v0.colour[1], v0.colour[2], v0.colour[3]}), (std::array<int, 4>{0, 0, 255, 128}));
  EXPECT_EQ(v0.vunit, 7u);
  EXPECT_EQ(v0.character, 0);
  EXPECT_EQ(m.glyphs[4].character, 2);
  // Raw bytes: position, normal, packed texture coordinates, colour, vunit, character.
  unsigned char raw[40];
  std::memcpy(raw, &v0, 40);
  std::uint32_t vunit;
  std::memcpy(&vunit, raw + 32, 4);
  EXPECT_EQ(vunit, 7u);
  EXPECT_EQ(raw[28 + 2], 255);
  // Cells: a pair at x, one at each glyph's left edge and after the last, and the padding's
  // one pair at the line's width, the text's own.
  ASSERT_EQ(m.cells.size(), 2u * (1 + 4 + 1));
  EXPECT_EQ(m.cell_indices.size(), 4u * 5);
  EXPECT_FLOAT_EQ(m.cells[10].position[0], 100 + text_width("A b", sans_, 4));
  EXPECT_EQ(m.cells[10].character, 3);
  EXPECT_FLOAT_EQ(m.cells[0].position[1], 200 - 6);
  EXPECT_FLOAT_EQ(m.cells[1].position[1], 200);
  EXPECT_EQ(m.cells[0].normal[2], 1);
  EXPECT_EQ(m.cells[0].colour[1], 128);
  const int characters[] = {0, 0, 1, 2, 3};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(m.cells[2 * p].character, characters[p]) << p;
  EXPECT_FLOAT_EQ(m.cells[4].position[0], 100 + font_glyphs(*sans_)[' '].left * gx + a.advance * gx);
}

TEST_F(Text, EmptyTextHasItsCellPaddedToTheLine) {
  auto& scene = flow({30, 0, 0}, {text_unit("", sans_, {1, 1, 1}, {5, 10})});
  const TextMesh m = build_text_geometry(scene[1]);
  EXPECT_TRUE(m.glyphs.empty());
  ASSERT_GE(m.cells.size(), 4u);
  EXPECT_EQ(m.cells[0].position[0], 0);
  EXPECT_EQ(m.cells[3].character, 0);
}

TEST_F(Text, LinesBreakAsLayoutBrokeThemAndPadToTheContainer) {
  const float g = 5, l = 10;
  const float w = width_of(sans_, "ab cd", g) + 0.5f;
  auto& scene = flow({w, 0, 0}, {text_unit("ab cd ef", sans_, {1, 1, 1}, {g, l})});
  const TextMesh m = build_text_geometry(scene[1]);
  ASSERT_EQ(m.glyphs.size(), 6u * 4);
  EXPECT_EQ(m.glyphs[16].character, 6);  // 'e' starts the second line at x = 0, one line lower
  EXPECT_NEAR(m.glyphs[17].position[0], font_glyphs(*sans_)['e'].left * g / sans_->line_height, 1e-4);
  EXPECT_NEAR(m.glyphs[0].position[1] - m.glyphs[16].position[1], l, 1e-4);
  // The first line's strip ends at the container's width with the index after its last byte.
  float last_x = -1;
  int last_character = -1;
  for (const TextVertex& c : m.cells)
    if (c.position[1] > -l / 2) last_x = c.position[0], last_character = c.character;  // line 1's bottoms
  EXPECT_FLOAT_EQ(last_x, w);
  EXPECT_EQ(last_character, 6);
}

TEST_F(Text, FlowedTextStartsAtItsContainersCursor) {
  auto& scene = flow({300, 0, 0}, {text_unit("first ", sans_, {1, 1, 1}, {5, 10}), text_unit("second", sans_, {1, 1, 1}, {5, 10})});
  const TextMesh m = build_text_geometry(scene[2]);
  const float x = width_of(sans_, "first ", 5);
  EXPECT_FLOAT_EQ(m.cells[0].position[0], x);
  EXPECT_NEAR(m.glyphs[1].position[0], x + font_glyphs(*sans_)['s'].left * 5.0f / sans_->line_height, 1e-4);
}

TEST_F(Text, TextOnASpheroidBends) {
  auto& scene = flow({40, 40, 40}, {text_unit("a long line of text to bend", sans_, {1, 1, 1}, {3, 4})});
  VUnit& t = scene[1];
  t.deformation = 1;
  t.parent_extent = scene[0].extent;
  const TextMesh m = build_text_geometry(t);
  float zmin = inf, zmax = -inf;
  for (const TextVertex& c : m.glyphs) zmin = std::min(zmin, c.position[2]), zmax = std::max(zmax, c.position[2]);
  EXPECT_GT(zmax - zmin, 2) << "glyphs leave the plane";
  for (const TextVertex& c : m.cells) {
    const float n = std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2]);
    ASSERT_NEAR(n, 1, 1e-3) << "spheroid normals are unit length";
  }
}

TEST_F(Text, BadInputNeitherHangsNorWritesPastTheScratch) {
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "word ";
  const std::string texts[] = {every, every.substr(1), std::string(200000, 'x'), huge, std::string(70000, '\n'), ""};
  const float values[] = {0, -5, 1e-30f, 1e30f, 16777216.0f, 1e9f, inf, -inf, nan};
  const GLFont* fonts[] = {sans_, nullptr};
  for (const std::string& text : texts)
    for (float value : values)
      for (const GLFont* font : fonts)
        for (int which = 0; which < 4; ++which) {
          Vec3 container{200, 0, 1};
          Vec2 font_size{5, 10};
          if (which == 0) container.x = value;
          if (which == 1) container.y = value;
          if (which == 2) font_size.x = value;
          if (which == 3) font_size.y = value;
          auto& scene = flow(container, {text_unit(text, font, {1, 1, 1}, font_size)});
          const TextMesh m = build_text_geometry(scene[1]);
          ASSERT_LE(m.glyphs.size(), text_vertex_limit);
          ASSERT_LE(m.cells.size(), text_vertex_limit);
          ASSERT_EQ(m.glyph_indices.size(), m.glyphs.size());
          for (std::uint16_t i : m.cell_indices) ASSERT_LT(i, m.cells.size());
          // Stand-alone too.
          scenes().new_scene.assign(1, text_unit(text, font, {which == 0 ? value : 0, 0, 0}, font_size));
          lay_out(0);
          const TextMesh s = build_text_geometry(scenes().new_scene[0]);
          ASSERT_LE(s.cells.size(), text_vertex_limit);
        }
}

TEST_F(Text, PaddingStaysBoundedOnHugeWidthsAndKeepsItsShapeOnOrdinaryOnes) {
  for (float w : {16777216.0f, 1e30f, inf}) {
    auto& scene = flow({w, 0, 0}, {text_unit("ab\ncd", sans_, {1, 1, 1}, {5, 10})});
    const TextMesh m = build_text_geometry(scene[1]);
    EXPECT_LT(m.cells.size(), 100u) << w;
  }
  auto& scene = flow({100, 0, 0}, {text_unit("ab\ncd", sans_, {1, 1, 1}, {5, 10})});
  const TextMesh m = build_text_geometry(scene[1]);
  // The first line pads one unit at a time to x = 100.
  int padding = 0;
  for (const TextVertex& c : m.cells) padding += c.character == 3 && c.position[1] > -5;  // line 1's bottoms
  EXPECT_GE(padding, 90);
}


// ---- Pixels: scenes laid out, placed and drawn in the real window, read back.

class TextPixels : public Text {
 protected:
  // A white slab at world (x, y) (its top-left front corner; y up) with texts flowing in.
  static VUnitList& slab_with(Vec3 at, Vec3 size, const VUnitList& texts, int deformation = 0,
                                       Vec4 colour = {1, 1, 1, 1}) {
    auto& scene = flow(size, texts);
    scene[0].translate = {at.x, -at.y, at.z};
    scene[0].deformation = deformation;
    scene[0].color = colour;
    for (std::size_t i = 1; i < scene.size(); ++i) scene[i].deformation = deformation;
    compute_matrices();
    return scene;
  }

  static VUnit dark(const std::string& text, float g, float l, Vec4 colour = {0, 0, 0, 1}) {
    VUnit v = text_unit(text, sans_, {1, 1, 1}, {g, l});
    v.color = {1, 1, 1, 0};  // cells unseen: only the glyphs show
    v.font_color = colour;
    return v;
  }

  static void draw(VUnitList& scene) {
    clip_ = {0, 0, window_w - 1, window_h - 1};
    draw_list_frame(view_, scene, false, nullptr);
    glGetDoublev(GL_MODELVIEW_MATRIX, model_);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    image_.resize(window_w * window_h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window_w, window_h, GL_RGB, GL_UNSIGNED_BYTE, image_.data());
  }

  // Window pixel (x right, y up) of a world point of the last frame.
  static std::pair<double, double> window_of(Vec3 p) {
    GLdouble x, y, z;
    gluProject(p.x, p.y, p.z, model_, projection_, viewport_, &x, &y, &z);
    return {x, y};
  }

  static std::array<int, 3> at(int x, int y) {
    const unsigned char* p = &image_[(static_cast<std::size_t>(y) * window_w + x) * 3];
    return {p[0], p[1], p[2]};
  }

  struct Box {
    int x0 = window_w, y0 = window_h, x1 = -1, y1 = -1, count = 0;
  };
  // The window rectangle of the front face of the slab at world (x, y, z) of width w and height
  // h, less two pixels all round: where the white of the slab shows.
  static void inside_slab(Vec3 at, float w, float h) {
    const auto [x0, y1] = window_of(at);
    const auto [x1, y0] = window_of({at.x + w, at.y - h, at.z});
    clip_ = {static_cast<int>(x0) + 2, static_cast<int>(y0) + 2, static_cast<int>(x1) - 2, static_cast<int>(y1) - 2};
  }
  // The pixels for which `is` holds, within window rows [ylo, yhi) and the slab's rectangle.
  template <class Is>
  static Box find(Is is, int ylo = 0, int yhi = window_h) {
    Box b;
    for (int y = std::max({ylo, 0, clip_[1]}); y < std::min({yhi, window_h, clip_[3] + 1}); ++y)
      for (int x = std::max(0, clip_[0]); x < std::min(window_w, clip_[2] + 1); ++x)
        if (is(at(x, y))) {
          b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
          ++b.count;
        }
    return b;
  }
  static bool is_dark(std::array<int, 3> p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }
  static bool is_blue(std::array<int, 3> p) { return p[2] > 150 && p[0] < 90 && p[1] < 90; }

  static inline std::array<int, 4> clip_{0, 0, window_w - 1, window_h - 1};
  static inline GLdouble model_[16], projection_[16];
  static inline GLint viewport_[4];
  static inline std::vector<unsigned char> image_;
};

TEST_F(TextPixels, DarkTextWrapsInsideItsSlabAtTheMeasuredWidths) {
  const float g = 2.5f, l = 3;
  const std::string first = "Hello brave ", second = "new world";
  const float width = width_of(sans_, first + "ne", g);  // "new" does not fit on the first line
  auto& scene = slab_with({-15, 10, 0}, {width, 0, 1}, {dark(first + second, g, l)});
  ASSERT_FLOAT_EQ(scene[0].extent.y, 2 * l);
  draw(scene);
  inside_slab({-15, 10, 1}, width, 2 * l);
  // Line 1 spans world y 10 down to 10 - l, line 2 the next l; x from -15.
  const auto [lx0, ly_top] = window_of({-15, 10, 1});
  const auto [lx1, ly_mid] = window_of({-15 + width_of(sans_, "Hello brave", g), 10 - l, 1});
  const auto [l2x1, ly_bottom] = window_of({-15 + width_of(sans_, second, g), 10 - 2 * l, 1});
  const Box line1 = find(is_dark, static_cast<int>(ly_mid) + 1, static_cast<int>(ly_top));
  const Box line2 = find(is_dark, static_cast<int>(ly_bottom) + 1, static_cast<int>(ly_mid));
  ASSERT_GT(line1.count, 100);
  ASSERT_GT(line2.count, 100);
  EXPECT_NEAR(line1.x0, lx0, 4) << "the first line starts at the slab's left edge";
  EXPECT_LE(line1.x1, lx1 + 1) << "no glyph pixel past the measured width of the first line";
  EXPECT_GT(line1.x1, lx1 - 6);
  EXPECT_NEAR(line2.x0, lx0, 4) << "the second line starts at the left edge, where layout put it";
  EXPECT_LE(line2.x1, l2x1 + 1);
  // Nothing dark on the slab outside the two lines.
  EXPECT_EQ(find(is_dark).count, line1.count + line2.count);
}

TEST_F(TextPixels, TextsOfOneFlowListRunOnOneAfterAnother) {
  const float g = 2.5f, l = 3;
  auto& scene = slab_with({-15, 10, 0}, {30, 0, 1}, {dark("First ", g, l), dark("second", g, l, {0, 0, 1, 1})});
  draw(scene);
  inside_slab({-15, 10, 1}, 30, l);
  const auto [end_x, top] = window_of({-15 + width_of(sans_, "First ", g), 10, 1});
  const auto [unused, bottom] = window_of({0, 10 - l, 1});
  (void)unused;
  const Box black = find(is_dark, static_cast<int>(bottom), static_cast<int>(top) + 1);
  const Box blue = find(is_blue, static_cast<int>(bottom), static_cast<int>(top) + 1);
  ASSERT_GT(black.count, 50);
  ASSERT_GT(blue.count, 50);
  EXPECT_LE(black.x1, end_x);
  EXPECT_GE(blue.x0, end_x - 2) << "the second text starts where the first ended";
  EXPECT_LT(blue.x0, end_x + 8);
  EXPECT_EQ(find(is_blue).count, blue.count) << "on the same line";
}

TEST_F(TextPixels, CaretShowsAtTheFocusIndex) {
  const float g = 3, l = 4;
  VUnit text = dark("abcdef", g, l, {0, 0, 1, 1});
  auto& scene = slab_with({-15, 10, 0}, {30, 0, 1}, {text});
  const auto frame = [&] {
    draw(scene);
    inside_slab({-15, 10, 1}, 30, l);
  };
  cellstore::Cell* focus = cellstore::create_cell(cellstore::default_chain_slice("text_caret"), -1, "x");
  scene[1].represents_head = cellstore::CellRef(focus);
  scene[1].represents_type = "content text";
  frame();
  EXPECT_GT(find(is_blue).count, 100);
  EXPECT_EQ(find(is_dark).count, 0) << "no caret without the focus";
  view_.focus = focus;
  view_.focus_index = 3;
  frame();
  const Glyph& d = font_glyphs(*sans_)['d'];
  const float caret_x = -15 + d.left * g / sans_->line_height + width_of(sans_, "abc", g);
  const auto [cx, top] = window_of({caret_x, 10, 1});
  const Box caret = find(is_dark);
  ASSERT_GT(caret.count, 10);
  EXPECT_NEAR((caret.x0 + caret.x1) / 2.0, cx, 2);
  EXPECT_LE(caret.x1 - caret.x0, 3) << "a line two pixels wide";
  scene[1].represents_type = "other";
  frame();
  EXPECT_EQ(find(is_dark).count, 0) << "only content is edited";
  scene[1].represents_type = "content";
  view_.focus_index = 99;
  frame();
  EXPECT_EQ(find(is_dark).count, 0) << "an index beyond the text has no caret";
}

// Cells of alpha 0 leave no trace (they are not drawn at all); the first step of alpha shows.
TEST_F(TextPixels, CellsShowFromTheirFirstStepOfAlpha) {
  const auto brightest = [&](float alpha) {
    VUnit text = dark("cells over black", 2.5f, 3);
    text.color = {1, 1, 1, alpha};
    auto& scene = slab_with({-15, 10, 0}, {30, 0, 1}, {text}, 0, {0, 0, 0, 1});
    draw(scene);
    inside_slab({-15, 10, 1}, 30, 3);
    int most = 0;
    find([&](std::array<int, 3> p) {
      most = std::max({most, p[0], p[1], p[2]});
      return false;
    });
    return most;
  };
  EXPECT_EQ(brightest(0), 0);
  EXPECT_EQ(brightest(0.4f / 255), 0) << "an alpha that comes to byte 0";
  EXPECT_GT(brightest(1.0f / 255), 0) << "byte 1";
  EXPECT_GT(brightest(0.5f), 60);
}

// Text is left out of a frame only when nothing of it can reach the window: a block that reaches
// in by a sliver from any side shows that sliver as it does when all text is drawn.
TEST_F(TextPixels, TextReachingIntoTheWindowFromAnySideShows) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "MMMMMMMMMM ";
  struct Case {
    const char* side;
    Vec3 at;  // the block's top-left corner: 60 wide, 14 lines of 3 high
    int x0, y0, x1, y1;  // the window band (x right, y up) where its sliver shows
  };
  const Case cases[] = {
      {"left", {-75, 5, 0}, 0, 0, 100, window_h},  // lines end short of the block's right edge
      {"right", {26, 5, 0}, window_w - 8, 0, window_w, window_h},
      {"top", {-10, 61, 0}, 0, window_h - 8, window_w, window_h},
      {"bottom", {-10, -19, 0}, 0, 0, window_w, 8},
      {"far off", {200, 5, 0}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    auto& scene = slab_with(c.at, {60, 0, 1}, {dark(words, 2.5f, 3, {0, 0, 1, 1})}, 0, {1, 1, 1, 0});
    ASSERT_FLOAT_EQ(scene[0].extent.y, 42);
    allow_text_culling(false);
    draw(scene);
    const auto all = image_;
    allow_text_culling(true);
    draw(scene);
    EXPECT_EQ(image_, all);
    int in_band_lit = 0, lit = 0;
    for (int y = 0; y < window_h; ++y)
      for (int x = 0; x < window_w; ++x) {
        const bool in_band = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        const bool shows = at(x, y) != std::array<int, 3>{0, 0, 0};
        lit += shows;
        in_band_lit += in_band && shows;
      }
    // Its blue glyphs lie on unseen cells of an unseen slab: all that shows is in the band.
    if (c.x1 > c.x0) {
      EXPECT_GT(in_band_lit, 20);
      EXPECT_EQ(in_band_lit, lit);
    } else {
      EXPECT_EQ(lit, 0);
    }
  }
}

TEST_F(TextPixels, ContainerExactlyOneLineHighShowsItsLine) {
  auto& scene = slab_with({-15, 10, 0}, {30, 3, 1}, {dark("one line", 2.5f, 3)});
  draw(scene);
  inside_slab({-15, 10, 1}, 30, 3);
  EXPECT_GT(find(is_dark).count, 100);
}

TEST_F(TextPixels, TextOnASpheroidLeavesTheStraightLine) {
  auto bottoms = [&](int deformation) {
    auto& scene = slab_with({-15, 4, -10}, {30, 30, 30}, {dark("________________", 3, 4, {0, 0, 1, 1})}, deformation,
                            {1, 1, 1, 0});
    draw(scene);
    // The lowest blue pixel of each column of the underscores: a straight bar when flat.
    std::vector<int> low;
    for (int x = 0; x < window_w; ++x) {
      int lowest = -1;
      for (int y = 0; y < window_h; ++y)
        if (is_blue(at(x, y))) {
          lowest = y;
          break;
        }
      if (lowest >= 0) low.push_back(lowest);
    }
    return low;
  };
  const auto flat = bottoms(0), bent = bottoms(1);
  ASSERT_GT(flat.size(), 50u);
  ASSERT_GT(bent.size(), 50u);
  const auto spread = [](const std::vector<int>& v) { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); };
  EXPECT_LE(spread(flat), 2);
  EXPECT_GE(spread(bent), 6) << "the line of glyphs bends with the spheroid";
}

TEST_F(TextPixels, LargeRedSpheroidReadsRedAtItsCentre) {
  VUnitList scene(1);
  VUnit& s = scene[0];
  s.shape_type = shape_slab;
  s.deformation = 1;
  s.size = s.extent = {30, 30, 30};
  s.color = {0.8f, 0.2f, 0.2f, 1};
  s.matrix = identity();
  translate(s.matrix, {-15, 15, -30});
  draw(scene);
  const auto [x, y] = window_of({0, 0, 0});
  const auto p = at(static_cast<int>(x), static_cast<int>(y));
  // Ambient 0.5 + 0.2 and diffuse 0.5 of a unit normal facing the light: 1.2 times the colour.
  EXPECT_NEAR(p[0], 245, 4);
  EXPECT_NEAR(p[1], 61, 4);
  EXPECT_NEAR(p[2], 61, 4);
}

TEST_F(TextPixels, PickingReadsTheCharacterUnderThePoint) {
  const float g = 3, l = 4;
  auto& scene = slab_with({-15, 10, 0}, {30, 0, 1}, {dark("abcdef", g, l)});
  draw(scene);  // the matrices of a normal frame, for window_of
  const float unit = g / sans_->line_height;
  auto pick = [&](float world_x, const VUnit* target) {
    const auto [x, y] = window_of({world_x, 10 - l / 2, 1});
    View v = view_;
    v.pick_x = static_cast<int>(x);
    v.pick_y = window_h - static_cast<int>(y);
    draw_list_frame(v, scene, true, target);
    unsigned char p[3];
    glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return p[0] + 256u * p[1] + 65536u * p[2];
  };
  // A character reads its own index across its whole cell, from its left edge to the next one's.
  for (int k = 0; k < 6; ++k) {
    const float left = -15 + width_of(sans_, std::string("abcdef").substr(0, k), g) +
                       font_glyphs(*sans_)[static_cast<unsigned char>("abcdef"[k])].left * unit;
    const float right = -15 + width_of(sans_, std::string("abcdef").substr(0, k + 1), g) +
                        font_glyphs(*sans_)[static_cast<unsigned char>("abcdef\0"[k + 1])].left * unit;
    for (float f : {0.25f, 0.5f, 0.75f}) EXPECT_EQ(pick(left + f * (right - left), &scene[1]), unsigned(k)) << k << " " << f;
  }
  EXPECT_EQ(pick(10, &scene[1]), 0xFFFFFFu) << "past the end of the text";
  EXPECT_EQ(pick(-20, &scene[1]), 0xFFFFFFu) << "beside the text";
  EXPECT_EQ(pick(-14, nullptr), 1u) << "without a target the text is drawn in its own index colour";
  // A line broken before the text's end pads to the container's width with the index after its
  // last byte.
  slab_with({-15, 10, 0}, {width_of(sans_, "abc d", g), 0, 1}, {dark("abc def", g, l)});  // the same scene list
  draw(scene);
  EXPECT_EQ(pick(-15 + width_of(sans_, "abc ", g) + 0.3f * width_of(sans_, "d", g), &scene[1]), 4u);
}

}  // namespace
}  // namespace renderer
