// Font discovery's rules against this machine's real font files.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "renderer/fonts.h"

namespace renderer {
namespace {

namespace fs = std::filesystem;

// The tests copy real files from these two directories. Where one is missing, fs::copy_file throws
// and the test fails there.
const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
const fs::path liberation = "/usr/share/fonts/truetype/liberation";

// Each test gets its own FreeType library and an empty scratch directory. The directory is named
// after the process id, so test processes running side by side do not overwrite each other's
// files.
class FontTableTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    dir_ = fs::temp_directory_path() / ("font_table_" + std::to_string(getpid()));
    // An earlier process with the same id may have ended before its TearDown ran. Its leftovers
    // would otherwise mix with this test's files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    FT_Done_FreeType(library_);
    fs::remove_all(dir_);
  }

  // The name may contain a directory, as in "fonts/LiberationSerif-Regular.ttf", so the parent is
  // created first. Returns the full path, the form in which enter_font_files takes its files.
  std::string copy(const fs::path& from, const std::string& name) {
    fs::create_directories((dir_ / name).parent_path());
    fs::copy_file(from, dir_ / name, fs::copy_options::overwrite_existing);
    return (dir_ / name).string();
  }
  std::string write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are on disk before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }

  // What opening every file with FreeType finds: the reference the cheaper paths must equal.
  struct Opened {
    bool ok = false, scalable = false;
    long style_flags = 0;
    std::string family, style;
  };
  // Opens face 0 only. A path FreeType rejects gives ok == false and leaves the other fields at
  // their defaults. The names are copied because FreeType frees them together with the face.
  Opened open(const std::string& path) {
    Opened o;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) return o;
    o.ok = true;
    o.scalable = FT_IS_SCALABLE(face);
    o.style_flags = face->style_flags;
    // FreeType leaves the family and style names null when a font has none, and a std::string must
    // not be built from null.
    o.family = face->family_name ? face->family_name : "";
    o.style = face->style_name ? face->style_name : "";
    FT_Done_Face(face);
    return o;
  }

  FT_Library library_ = nullptr;
  fs::path dir_;
};

TEST_F(FontTableTest, SystemListFromFontconfigEqualsOpeningEveryFile) {
  const std::vector<SystemFace> faces = system_faces();
  ASSERT_GE(faces.size(), 20u) << "the DejaVu and Liberation fonts are installed";
  // The reference opens face 0 of each listed file with FreeType and applies the same rule:
  // upright, not bold, scalable and named; a family's Regular or Book face wins.
  FontTable expected;
  // Remembers which families already have their Regular or Book face. It ignores case, so
  // spellings such as "A" and "a" share one flag.
  std::map<std::string, bool, CaseInsensitiveLess> plain;
  int expected_count = 0;
  for (const SystemFace& f : faces) {
    // Only the first face of a collection file takes part, since the reference opens nothing but
    // face 0.
    if (f.index != 0) continue;
    const Opened o = open(f.file);
    ASSERT_TRUE(o.ok) << f.file;
    EXPECT_EQ(o.family, f.family) << f.file;
    EXPECT_EQ(o.style, f.style) << f.file;
    EXPECT_EQ(o.scalable, f.scalable) << f.file;
    EXPECT_EQ((o.style_flags & FT_STYLE_FLAG_BOLD) != 0, f.bold) << f.file;
    EXPECT_EQ((o.style_flags & FT_STYLE_FLAG_ITALIC) != 0, f.italic) << f.file;
    if (!o.scalable || o.style_flags != 0 || o.family.empty()) continue;
    // Counts every face that passes the filter, including those that then lose to a plain one. The
    // count can therefore exceed the size of the table.
    ++expected_count;
    const bool is_plain = o.style == "Regular" || o.style == "Book";
    // For Condensed, Book, Light in that order, Condensed is entered first, Book replaces it and
    // sets the flag, and Light is skipped here. Without a plain face the last one listed stays.
    if (!is_plain && plain[o.family]) continue;
    if (is_plain) plain[o.family] = true;
    expected[o.family] = f.file;
  }
  FontTable table;
  EXPECT_EQ(enter_system_faces(table, faces), expected_count);
  EXPECT_EQ(table, expected);
}

// Discovery loads fontconfig's configuration its own way; fonts are listed and matched as with
// the configuration the library loads by default.
TEST_F(FontTableTest, ConfigurationListsAndMatchesAsTheLibraryDefault) {
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> reference(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  ASSERT_TRUE(reference);
  // Returns a property's first value, or an empty string where the pattern has none. The text
  // belongs to the pattern, so it is copied out.
  auto text = [](FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? std::string(reinterpret_cast<char*>(s)) : "";
  };
  using Listed = std::tuple<std::string, std::string, std::string, int>;
  // The lists are compared as vectors, so a different order fails too. Order matters because
  // enter_system_faces lets later faces replace earlier ones.
  std::vector<Listed> expected, listed;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> all(FcPatternCreate(), FcPatternDestroy);
  // The objects discovery lists: they decide the order of the list too.
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_SCALABLE, FC_SLANT, FC_WEIGHT, nullptr),
      FcObjectSetDestroy);
  // The pattern has no properties set, so it matches every font in the configuration.
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(reference.get(), all.get(), objects.get()),
                                                              FcFontSetDestroy);
  ASSERT_TRUE(set);
  for (int i = 0; i < set->nfont; ++i) {
    int index = 0;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    expected.emplace_back(text(set->fonts[i], FC_FILE), text(set->fonts[i], FC_FAMILY), text(set->fonts[i], FC_STYLE),
                          index);
  }
  for (const SystemFace& f : system_faces()) listed.emplace_back(f.file, f.family, f.style, f.index);
  EXPECT_EQ(listed, expected);

  // The names are in fontconfig's pattern syntax, where a property may follow a colon. They cover
  // aliases, generic families, styles and a family that does not exist, for which fontconfig still
  // returns its closest font.
  for (const char* name : {"times new roman", "Arial", "Courier New", "Helvetica:italic", "serif", "sans-serif",
                           "monospace", "DejaVu Sans:bold", "Liberation Mono", "no such family"}) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(name)), FcPatternDestroy);
    // The configuration's rules have to run before the defaults are filled in, and both before
    // FcFontMatch. Without them the aliases would not be resolved as they are for an ordinary
    // program.
    FcConfigSubstitute(reference.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(reference.get(), pattern.get(), &result),
                                                                  FcPatternDestroy);
    ASSERT_TRUE(match) << name;
    EXPECT_EQ(matched_font_file(name), text(match.get(), FC_FILE)) << name;
  }
}

TEST_F(FontTableTest, SystemFamiliesGetTheirPlainFace) {
  FontTable table;
  enter_system_faces(table, system_faces());
  // Condensed, ExtraLight and the like carry no style flags but lose to the family's Book face.
  const std::pair<const char*, const char*> cases[] = {
      {"DejaVu Sans", "DejaVuSans.ttf"},
      {"dejavu sans", "DejaVuSans.ttf"},
      {"DejaVu Serif", "DejaVuSerif.ttf"},
      {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
      {"Liberation Sans", "LiberationSans-Regular.ttf"},
      {"Liberation Serif", "LiberationSerif-Regular.ttf"},
  };
  for (auto [family, file] : cases) {
    // "dejavu sans" finds the same entry as "DejaVu Sans", because the table's keys compare
    // without regard to case.
    auto it = table.find(family);
    ASSERT_NE(it, table.end()) << family;
    EXPECT_EQ(fs::path(it->second).filename(), file) << family;
  }
  // The condensed faces count as styles of "DejaVu Sans", so they get no entry of their own.
  EXPECT_EQ(table.count("DejaVu Sans Condensed"), 0u);
}

TEST_F(FontTableTest, PlainFaceWinsWhateverTheOrderAndOtherwiseTheLastOne) {
  auto face = [](std::string file, std::string family, std::string style) {
    SystemFace f;
    f.file = std::move(file), f.family = std::move(family), f.style = std::move(style), f.scalable = true;
    return f;
  };
  SystemFace bold = face("b.ttf", "A", "Bold");
  bold.bold = true;
  SystemFace italic = face("i.ttf", "A", "Italic");
  italic.italic = true;
  SystemFace second = face("two.ttc", "C", "Regular");
  // A second face inside a collection file is left out, although it is otherwise a scalable
  // Regular face.
  second.index = 1;
  SystemFace bitmap = face("bitmap.pcf", "D", "Regular");
  bitmap.scalable = false;
  const std::vector<SystemFace> faces = {face("cond.ttf", "A", "Condensed"), face("plain.ttf", "A", "Book"),
                                         face("light.ttf", "a", "Light"),    bold,
                                         italic,                            face("x1.ttf", "B", "Light"),
                                         face("x2.ttf", "B", "Condensed"),   second,
                                         bitmap,                            face("noname.ttf", "", "Regular")};
  FontTable table;
  // The five counted are the Condensed, Book and Light faces of "A" and "a", and the two of "B".
  // Bold, italic, the second face of a collection, the bitmap font and the nameless face are
  // neither counted nor entered.
  EXPECT_EQ(enter_system_faces(table, faces), 5);
  // The key stays "A" although "a" comes later, and the Light face of "a" does not displace the
  // Book face. "B" has no plain face, so its last file wins.
  EXPECT_EQ(table, (FontTable{{"A", "plain.ttf"}, {"B", "x2.ttf"}}));
}

TEST_F(FontTableTest, ContentTellsFontsFromOtherFiles) {
  fs::create_directories(dir_ / "sub");
  const std::pair<std::string, bool> cases[] = {
      {(dejavu / "DejaVuSans.ttf").string(), true},
      {(liberation / "LiberationSerif-Regular.ttf").string(), true},
      {write("pfa", "%!PS-AdobeFont-1.0: Test 001\n"), true},
      {write("otf", std::string("OTTO\0\x0a", 6)), true},
      {write("collection", "ttcf\0\0\0\0"), true},
      {fs::read_symlink("/proc/self/exe").string(), false},  // this very test program
      {write("png", "\x89PNG\r\n\x1a\n"), false},
      {write("text.txt", "print('hello')\n"), false},
      {write("empty", ""), false},
      {write("one", "\x00"), false},
      {(dir_ / "missing").string(), false},
      {(dir_ / "sub").string(), false},
  };
  // The answer comes from the first bytes and not from the name: "pfa" and "otf" have no
  // extension. A true result does not promise a usable font, as the six bytes of "otf" show; it
  // only means that the file is worth opening.
  for (const auto& [path, font] : cases) EXPECT_EQ(may_be_font_file(path), font) << path;
  // A wrong "no" would make a font disappear without an error, so every installed file has to
  // pass.
  for (const SystemFace& f : system_faces()) EXPECT_TRUE(may_be_font_file(f.file)) << f.file;
}

TEST_F(FontTableTest, SkippingFilesThatCannotBeFontsFindsTheSameFaces) {
  // An application directory as it is: the program, its log, a script, an image, fonts.
  std::vector<std::string> paths = {
      copy(fs::read_symlink("/proc/self/exe"), "quenvale"),
      write("log.txt", "Starting up\n"),
      write("icon.bmp", "BM\x36\x00\x00\x00"),
      copy(dejavu / "DejaVuSans.ttf", "DejaVuSans.ttf"),
      copy(dejavu / "DejaVuSans-Bold.ttf", "DejaVuSans-Bold.ttf"),
      copy(liberation / "LiberationSerif-Italic.ttf", "LiberationSerif-Italic.ttf"),
      copy(liberation / "LiberationMono-Regular.ttf", "LiberationMono-Regular.ttf"),
      (dir_ / "scripts").string(),
  };
  fs::create_directories(dir_ / "scripts");
  FontTable expected;
  int expected_count = 0;
  for (const std::string& p : paths) {
    const Opened o = open(p);
    // The same filter as for system faces, but without the preference for Regular or Book: the
    // last path of a family wins.
    if (o.ok && o.scalable && o.style_flags == 0 && !o.family.empty()) expected[o.family] = p, ++expected_count;
  }
  FontTable table;
  EXPECT_EQ(enter_font_files(table, library_, paths), expected_count);
  EXPECT_EQ(table, expected);
  // Spelled out as well, so that the two sides cannot agree on a wrong or empty table. The bold
  // and italic files are openable fonts but are not entered.
  EXPECT_EQ(table, (FontTable{{"DejaVu Sans", paths[3]}, {"Liberation Mono", paths[6]}}));
}

TEST_F(FontTableTest, ApplicationDirectoriesFollowTheLastPathRule) {
  const std::string sans = copy(dejavu / "DejaVuSans.ttf", "DejaVuSans.ttf");
  // On a file system that tells case apart this is a second file with the same contents and family
  // name.
  const std::string lower = copy(dejavu / "DejaVuSans.ttf", "dejavusans.ttf");
  const std::string bold_only = copy(liberation / "LiberationMono-Bold.ttf", "LiberationMono-Bold.ttf");
  const std::string serif = copy(liberation / "LiberationSerif-Regular.ttf", "LiberationSerif-Regular.ttf");
  const std::string again = copy(liberation / "LiberationSerif-Regular.ttf", "fonts/LiberationSerif-Regular.ttf");
  FontTable table;
  // Two files whose names differ only in case: one entry, both counted, the later path kept.
  EXPECT_EQ(enter_font_files(table, library_, {sans, lower, bold_only, serif}), 3);
  EXPECT_EQ(table.size(), 2u);
  // The lookup ignores case, while the stored key keeps the family name as the font spells it.
  EXPECT_EQ(table["DEJAVU SANS"], lower);
  EXPECT_EQ(table.begin()->first, "DejaVu Sans");
  // A bold file of a family without its regular file: the family is absent.
  EXPECT_EQ(table.count("Liberation Mono"), 0u);
  // The same file again in the "fonts" directory: counted there too, and its path wins.
  EXPECT_EQ(enter_font_files(table, library_, {again}), 1);
  EXPECT_EQ(table["Liberation Serif"], again);
  // An empty directory lists nothing and finds nothing.
  EXPECT_EQ(enter_font_files(table, library_, {}), 0);
  // With no FreeType library nothing can be opened, so the result is 0 even for a real font file.
  EXPECT_EQ(enter_font_files(table, nullptr, {sans}), 0);
}

}  // namespace
}  // namespace renderer
