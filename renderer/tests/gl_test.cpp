// Drawing in a real OpenGL window: an X display (a private Xvfb when none is set), SDL and
// GLEW, as the program itself has them.
#include <FreeImage.h>
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "renderer/draw.h"
#include "renderer/geometry.h"
#include "renderer/mesh_count.h"
#include "renderer/picking.h"
#include "renderer/renderer.h"
#include "renderer/scene.h"
#include "renderer/slab_runs.h"
#include "renderer/texture.h"
#include "renderer/sworph.h"
#include "renderer/tests/test_window.h"
#include "renderer/view.h"

namespace renderer {
namespace {

// Draws small scenes into a real 160 by 120 window and judges them by what OpenGL gives back:
// pixels, picking indices, buffer contents, texture sizes and the texture log. A global
// environment supplies the X display, then each suite opens its own window and context, and a
// fresh view, camera and switch state precedes each test. Most tests build a list with slab(),
// draw it with draw_list_frame(), find a window position with project() and read it through
// pixel(), frame() or pick(). project() uses the matrices of the last frame, so a normal frame has
// to come before it. A pick draws a frame of its own and so replaces the picture.
constexpr int width = 160, height = 120;

// Lends the run an X server when DISPLAY is unset and stops it at the end. With DISPLAY set it
// does nothing, and pid_ stays -1.
class XDisplay : public testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY")) return;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      // With -displayfd the server chooses a free display number itself and writes it to the pipe
      // once it accepts connections, so the parent's read serves both as the answer and as the
      // wait. The write end survives the exec because pipe() sets no close-on-exec flag.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers copied
      // from the parent, and closing the child's write end makes the parent's read return 0.
      _exit(127);
    }
    // The parent has to drop its own write end, or the read below would never see end of file if
    // the child died.
    close(fds[1]);
    char number[32] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    ASSERT_GT(n, 0) << "Xvfb did not start";
    // Cuts the trailing newline: the three bytes "99\n" give n = 3, the last one is dropped, and
    // the display becomes ":99".
    std::string display = ":" + std::string(number, number + n - (number[n - 1] == '\n'));
    setenv("DISPLAY", display.c_str(), 1);
  }
  void TearDown() override {
    // Only a server started here is stopped. The check also matters because kill() with pid -1
    // would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// Registered during static initialisation, before the tests run, so the display exists when the
// first suite calls SDL_Init. GoogleTest owns the object and deletes it.
const auto* const display_environment = testing::AddGlobalTestEnvironment(new XDisplay);

class GL : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_.open("renderer test", width, height);
    if (HasFatalFailure()) return;
  }
  static void TearDownTestSuite() {
    empty_texture_cache();
    window_.close();
  }
  void SetUp() override {
    view_ = View{};
    view_.width = width;
    view_.height = height;
    sworph().t = 1;
    glViewport(0, 0, width, height);
    camera_home();
    allow_buffer_objects(true);
  }

  // A slab with its top-left front corner at (x, y, z), y up as the world has it.
  static VUnit slab(Vec3 at, Vec3 extent, Vec4 colour) {
    VUnit v;
    v.shape_type = shape_slab;
    // The slab reaches right to x + extent.x, down to y - extent.y and towards the viewer to z +
    // extent.z. One at (-20, 10, 0) of 8 x 8 x 1 covers x -20 to -12 and y 2 to 10, and its near
    // face lies at z = 1, where the tests aim.
    v.size = v.extent = extent;
    v.color = colour;
    v.matrix = identity();
    translate(v.matrix, at);
    return v;
  }

  // Window pixel (x right, y up) of a world point, after a normal frame set the matrices.
  static void project(Vec3 p, int& x, int& y) {
    GLdouble model[16], projection[16], wx, wy, wz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(p.x, p.y, p.z, model, projection, viewport, &wx, &wy, &wz);
    // Dropping the fraction names the pixel that contains the point: 80.7 lies in column 80.
    x = static_cast<int>(wx);
    y = static_cast<int>(wy);
  }

  static std::array<unsigned char, 3> pixel(int x, int y) {
    std::array<unsigned char, 3> p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

  static std::vector<unsigned char> frame() {
    std::vector<unsigned char> p(width * height * 3);
    // Rows are packed without padding, so the red of pixel (x, y) is at byte (y * width + x) * 3.
    // Row 0 is the bottom one.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

  // The index read back at window pixel (x, y up) in picking mode; the view's pick point counts
  // rows from the top.
  static unsigned pick(VUnitList& list, int x, int y, const VUnit* target = nullptr) {
    view_.pick_x = x;
    // Turns the row over: with height 120, y = 0 at the bottom becomes 119 from the top.
    view_.pick_y = height - 1 - y;
    draw_list_frame(view_, list, true, target);
    // A picking frame brings the picked point to the window's corner, so the answer is read at (0,
    // 0) whatever x and y were. Red is the low byte: 257 comes back as red 1, green 1, blue 0. The
    // white clear reads as 0xFFFFFF, which stands for no hit.
    auto p = pixel(0, 0);
    return p[0] + 256u * p[1] + 65536u * p[2];
  }

  static inline View view_;
  static inline TestWindow window_;
};

TEST_F(GL, PickingColoursEncodeDrawListPositions) {
  // More than 256 entries, so that position 257 needs the second colour byte.
  VUnitList list(300);
  list[0] = slab({-20, 10, 0}, {8, 8, 1}, {1, 0, 0, 1});
  list[257] = slab({10, 10, 0}, {8, 8, 1}, {0, 0, 1, 0.5f});  // translucent: drawn in the second pass
  list[3].shape_type = shape_trianglestrip;                   // drawn, but never picked
  list[3].color = {0, 1, 0, 1};
  const Vec3 corners[4] = {{-4, -5, 1}, {-4, -13, 1}, {4, -5, 1}, {4, -13, 1}};
  for (int i = 0; i < 4; ++i) {
    list[4 + i].world_position = corners[i];
    // points holds addresses of elements of the same list, so the list must not grow or move after
    // this.
    list[3].points.push_back(&list[4 + i]);
  }
  draw_list_frame(view_, list, false, nullptr);
  int ax, ay, bx, by, cx, cy, ex, ey;
  project({-16, 6, 1}, ax, ay);
  project({14, 6, 1}, bx, by);
  project({0, -9, 1}, cx, cy);
  project({0, 15, 1}, ex, ey);
  EXPECT_EQ(pick(list, ax, ay), 0u);
  EXPECT_EQ(pick(list, bx, by), 257u);
  // The picks above replaced the picture, so the strip needs a normal frame before its pixel is
  // read.
  draw_list_frame(view_, list, false, nullptr);
  EXPECT_GT(pixel(cx, cy)[1], 0) << "the strip is drawn in a normal frame";
  EXPECT_EQ(pick(list, cx, cy), 0xFFFFFFu);
  EXPECT_EQ(pick(list, ex, ey), 0xFFFFFFu);  // nothing there: the white of the clear
  // With a pick target only the target is drawn.
  EXPECT_EQ(pick(list, ax, ay, &list[257]), 0xFFFFFFu);
  EXPECT_EQ(pick(list, bx, by, &list[257]), 257u);
  EXPECT_EQ(pick_colour(0x04030201u), (std::array<unsigned char, 4>{1, 2, 3, 4}));
}

TEST_F(GL, APickReadsThePixelUnderThePointItself) {
  // Around each corner of a slab, pixel by pixel: the pick hits exactly where the normal frame
  // drew the slab, not half a pixel beside it.
  VUnitList list{slab({-7.3f, 5.2f, 0}, {13.1f, 9.7f, 1}, {1, 0, 0, 1})};
  draw_list_frame(view_, list, false, nullptr);
  const auto picture = frame();
  int lx, ty, rx, by;
  // The lower right corner of the near face: -7.3 + 13.1 = 5.8 and 5.2 - 9.7 = -4.5.
  project({-7.3f, 5.2f, 1}, lx, ty);
  project({5.8f, -4.5f, 1}, rx, by);
  int checked = 0;
  for (int cx : {lx, rx})
    for (int cy : {ty, by})
      for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x) {
          // The slab is red on a black clear, so any red at all means the slab covers this pixel.
          const bool drawn = picture[(static_cast<std::size_t>(y) * width + x) * 3] > 0;
          EXPECT_EQ(pick(list, x, y), drawn ? 0u : 0xFFFFFFu) << x << " " << y;
          ++checked;
        }
  // Four corners with 7 x 7 pixels each, 196 in all.
  EXPECT_EQ(checked, 4 * 49);
}

TEST_F(GL, PicksFarOutsideTheWindowFindNothing) {
  VUnitList list{slab({-50, 40, 0}, {100, 80, 1}, {1, 0, 0, 1})};  // fills the window
  // These go into the view as they are, with rows counted from the top. 1 << 30 is big enough that
  // merely doubling it would overflow an int.
  const int far[][2] = {{-100, 60}, {5000, 60}, {80, -4000}, {80, 1 << 30}, {-(1 << 30), -(1 << 30)}};
  for (const auto& p : far) {
    view_.pick_x = p[0];
    view_.pick_y = p[1];
    draw_list_frame(view_, list, true, nullptr);
    const PickReading r = read_pick();
    EXPECT_EQ(r.index, 0xFFFFFFu) << p[0] << " " << p[1];
    // 1.0 is the depth of the clear, so nothing was drawn over it.
    EXPECT_EQ(r.depth, 1.0f);
    EXPECT_EQ(picked(r).unit, nullptr);
  }
  // Inside, the same slab is there, with its depth.
  view_.pick_x = width / 2;
  view_.pick_y = height / 2;
  draw_list_frame(view_, list, true, nullptr);
  const PickReading inside = read_pick();
  EXPECT_EQ(inside.index, 0u);
  EXPECT_LT(inside.depth, 1.0f);
}

TEST_F(GL, ClientCopiesDrawTheSamePicture) {
  auto scene = [] {
    VUnitList list;
    list.push_back(slab({-20, 15, -10}, {15, 12, 6}, {1, 0.5f, 0, 1}));
    list.push_back(slab({0, 10, 0}, {14, 14, 14}, {0.2f, 0.6f, 1, 0.7f}));
    list.back().deformation = 1;
    return list;
  };
  VUnitList with = scene();
  draw_list_frame(view_, with, false, nullptr);
  const auto picture = frame();
  ASSERT_TRUE(with[1].buffers[positions]);
  EXPECT_NE(with[1].buffers[positions].name(), 0u);
  allow_buffer_objects(false);
  VUnitList without = scene();
  draw_list_frame(view_, without, false, nullptr);
  EXPECT_EQ(without[1].buffers[positions].name(), 0u);
  EXPECT_EQ(frame(), picture);
  int lit = 0;
  for (unsigned char c : picture) lit += c != 0;
  EXPECT_GT(lit, 1000);
}

// Slab meshes are built in their buffers' client memory and uploaded from there: each buffer
// object holds the bytes of its copy, also when that memory served other meshes before (every
// other slab freed and built again with another deformation).
TEST_F(GL, SlabBufferObjectsHoldTheBytesBuiltForThem) {
  const auto expect_uploaded = [](const VUnit& v) {
    const std::pair<BufferSlot, GLenum> slots[] = {{positions, GL_ARRAY_BUFFER_ARB},
                                                   {normals, GL_ARRAY_BUFFER_ARB},
                                                   {texcoords, GL_ARRAY_BUFFER_ARB},
                                                   {indices, GL_ELEMENT_ARRAY_BUFFER_ARB}};
    for (auto [slot, target] : slots) {
      const VertexBuffer& b = v.buffers[slot];
      ASSERT_TRUE(b);
      ASSERT_NE(b.name(), 0u);
      ASSERT_GT(b.size(), 0u);
      std::vector<std::byte> uploaded(b.size());
      glBindBufferARB(target, b.name());
      glGetBufferSubDataARB(target, 0, b.size(), uploaded.data());
      glBindBufferARB(target, 0);
      EXPECT_EQ(std::memcmp(uploaded.data(), b.data(), b.size()), 0) << slot;
    }
  };
  const int deformations[] = {0, 1, 6, 2, 5};
  std::vector<VUnit> list;
  for (int i = 0; i < 40; ++i) {
    list.push_back(slab({0, 10, 0}, {14, 9, 5}, {1, 1, 1, 1}));
    list.back().deformation = deformations[i % 5];
    build_slab_mesh(list.back(), true);
  }
  for (std::size_t i = 0; i < list.size(); i += 2) {
    list[i].buffers.free();
    list[i].deformation = deformations[(i + 1) % 5];
  }
  for (std::size_t i = 0; i < list.size(); i += 2) build_slab_mesh(list[i], true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    expect_uploaded(list[i]);
  }
  for (VUnit& v : list) v.buffers.free();
}

// A drawn buffer's object, destroyed, serves the next drawn buffer of its size, which then holds
// its own bytes; one of another size gets an object of its own; released, the kept objects go.
TEST_F(GL, DrawnBufferObjectsServeTheNextOfTheirSize) {
  const auto read_back = [](const VertexBuffer& b) {
    std::vector<float> out(b.size() / sizeof(float));
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.name());
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, b.size(), out.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return out;
  };
  const std::vector<float> first(3000, 1.5f), second(3000, -2.0f), other(1000, 4.0f);
  const std::size_t bytes = first.size() * sizeof(float);
  auto a = create_drawn_buffer(GL_ARRAY_BUFFER_ARB, first.data(), bytes);
  ASSERT_NE(a.name(), 0u);
  EXPECT_FALSE(a.data());
  const unsigned name = a.name();
  a.reset();
  auto b = create_drawn_buffer(GL_ARRAY_BUFFER_ARB, second.data(), bytes);
  EXPECT_EQ(b.name(), name);
  EXPECT_EQ(read_back(b), second);
  auto c = create_drawn_buffer(GL_ARRAY_BUFFER_ARB, other.data(), other.size() * sizeof(float));
  EXPECT_NE(c.name(), name);
  EXPECT_EQ(read_back(c), other);
  EXPECT_EQ(read_back(b), second);
  b.reset();
  release_buffer_memory();
  EXPECT_FALSE(glIsBufferARB(name));
  EXPECT_EQ(read_back(c), other);
}

// A buffer object lives as long as the buffer that owns it, through moves: then a buffer with
// a client copy deletes it, and a drawn one (no copy) keeps it for the next drawn buffer of its
// size until the kept objects are released. A copied vunit gets no buffers, and its original's
// objects stay until it frees them.
TEST_F(GL, BufferObjectsLiveAsLongAsTheirOwner) {
  const std::vector<float> bytes(600, 2.5f);
  const struct {
    const char* name;
    VertexBuffer (*make)(unsigned, const void*, std::size_t);
    bool kept;
  } cases[] = {{"with a client copy", create_vertex_buffer, false}, {"drawn", create_drawn_buffer, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = live_vertex_buffers();
    std::optional<VertexBuffer> owner;
    VertexBuffer first = c.make(GL_ARRAY_BUFFER_ARB, bytes.data(), bytes.size() * sizeof(float));
    const unsigned name = first.name();
    ASSERT_NE(name, 0u);
    owner.emplace(std::move(first));
    first.reset();
    EXPECT_TRUE(glIsBufferARB(name));
    EXPECT_EQ(owner->name(), name);
    VertexBuffer second;
    second = std::move(*owner);
    owner.reset();
    EXPECT_TRUE(glIsBufferARB(name));
    EXPECT_EQ(second.name(), name);
    EXPECT_EQ(live_vertex_buffers(), before + 1);
    second.reset();
    EXPECT_EQ(live_vertex_buffers(), before);
    EXPECT_EQ(static_cast<bool>(glIsBufferARB(name)), c.kept);
    release_buffer_memory();
    EXPECT_FALSE(glIsBufferARB(name));
  }
  VUnit v = slab({0, 10, 0}, {14, 9, 5}, {1, 1, 1, 1});
  build_slab_mesh(v, true);
  std::vector<unsigned> names;
  for (BufferSlot slot : {positions, indices, normals, texcoords}) names.push_back(v.buffers[slot].name());
  VUnit copy = v;
  for (std::size_t s = 0; s < slot_count; ++s) EXPECT_FALSE(copy.buffers.slot[s]) << s;
  for (unsigned name : names) {
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsBufferARB(name)) << name;
  }
  v.buffers.free();
  for (unsigned name : names) EXPECT_FALSE(glIsBufferARB(name)) << name;
}

TEST_F(GL, MeshesAreKeptWhileNothingMoves) {
  VUnitList list;
  list.push_back(slab({-5, 5, 0}, {10, 10, 10}, {1, 1, 1, 1}));
  list.back().deformation = 2;
  draw_list_frame(view_, list, false, nullptr);
  const std::byte* first = list[0].buffers[positions].data();
  const int live = live_vertex_buffers();
  const long builds = mesh_builds();
  draw_list_frame(view_, list, false, nullptr);
  EXPECT_EQ(list[0].buffers[positions].data(), first);
  EXPECT_EQ(live_vertex_buffers(), live);
  EXPECT_EQ(mesh_builds(), builds);
  sworph().t = 0.5f;  // while a sworph runs every mesh is built again
  draw_list_frame(view_, list, false, nullptr);
  EXPECT_EQ(live_vertex_buffers(), live);
  EXPECT_EQ(mesh_builds(), builds + 1);
  sworph().t = 1;
}

// Red seen through its near face lights fully; the far face from inside gets ambient light only.
TEST_F(GL, SingleSidedSlabsCullBackFacesEvenAfterATwoSidedOne) {
  VUnitList list;
  list.push_back(slab({-20, 5, 0}, {10, 10, 4}, {1, 0, 0, 1}));
  list.push_back(slab({10, 5, 0}, {10, 10, 4}, {1, 0, 0, 1}));
  // It follows a two-sided slab, which leaves culling off, so it has to turn culling on for
  // itself.
  list[1].single_sided = 1;
  list.push_back(slab({-5, -8, 0}, {10, 10, 4}, {1, 0, 0, 1}));
  list[2].single_sided = 0.5f;  // culling on, but drawn twice like 0
  draw_list_frame(view_, list, false, nullptr);
  int x, y;
  project({-15, 0, 4}, x, y);
  EXPECT_EQ(pixel(x, y)[0], 255);
  project({15, 0, 4}, x, y);
  // With one face only, the far face is seen from inside: 0.7 * 255 = 178.5, give or take 2 for
  // rounding.
  EXPECT_NEAR(pixel(x, y)[0], 0.7 * 255, 2);
  project({0, -13, 4}, x, y);
  EXPECT_EQ(pixel(x, y)[0], 255);
}

// Whether a record in transition counts as opaque depends on the unit it is going to as well: the
// same slab of alpha 0.6 is drawn once towards alpha 1 and once towards alpha 0.4.
TEST_F(GL, OpaqueRuleOfTransitionRecords) {
  VUnit opaque_end, translucent_end;
  opaque_end.color = {0, 1, 0, 1};
  translucent_end.color = {0, 1, 0, 0.4f};
  for (VUnit* end : {&opaque_end, &translucent_end}) {
    VUnitList list;
    list.push_back(slab({-5, 5, 10}, {10, 10, 1}, {0, 1, 0, 0.6f}));  // in front
    list[0].to_unit = end;
    list[0].single_sided = 1;                                     // one face only: its far face from inside, lit 0.7
    list.push_back(slab({-5, 5, 0}, {10, 10, 1}, {1, 0, 0, 1}));  // behind it, later in the list
    draw_list_frame(view_, list, false, nullptr);
    int x, y;
    project({0, 0, 11}, x, y);
    auto p = pixel(x, y);
    // Both cases give 0.6 * 0.7 * 255 = 107 in green: alpha times the ambient light of the inner
    // face.
    EXPECT_NEAR(p[1], 0.6 * 0.7 * 255, 3);
    if (end == &opaque_end)
      EXPECT_EQ(p[0], 0) << "an opaque record hides what lies behind it";
    else
      EXPECT_NEAR(p[0], 0.4 * 255, 3) << "a translucent record blends over the slab behind";
  }
}

// The frame's own prompt bar: 10 to 30 pixels above the bottom edge, 10 pixels in from the sides,
// drawn over the scene only while the view shows it.
TEST_F(GL, DrawFrameDrawsThePromptBarOfTheView) {
  // With no scene left, anything lit in the frame belongs to the bar.
  destroy_scenes();
  for (bool shown : {true, false}) {
    view_.prompt_shown = shown;
    draw_frame(view_, false);
    // The middle and two opposite corners, each 2 pixels inside a bar that covers x 10 to 150 and
    // y 10 to 30.
    for (auto [x, y] : {std::pair{width / 2, 20}, {12, 12}, {width - 12, 28}}) {
      auto p = pixel(x, y);
      EXPECT_EQ(p[1] > 0, shown) << x << "," << y;
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[2], 0);
    }
    // One point 5 pixels outside each of the four edges, black whether or not the bar is shown.
    for (auto [x, y] : {std::pair{5, 20}, {width - 5, 20}, {width / 2, 5}, {width / 2, 35}})
      EXPECT_EQ(pixel(x, y), (std::array<unsigned char, 3>{0, 0, 0})) << x << "," << y;
  }
}

TEST_F(GL, ThePromptBarShowsAfterASingleSidedVunit) {
  destroy_scenes();
  scenes().shown.push_back(slab({-40, 30, 0}, {10, 10, 1}, {0, 0, 1, 1}));
  scenes().shown.back().single_sided = 1;  // leaves back faces culled
  view_.prompt_shown = true;
  draw_frame(view_, false);
  // The bar comes after the scene and would vanish if it were drawn with culling left on and its
  // winding facing away.
  EXPECT_GT(pixel(width / 2, 20)[1], 0);
  destroy_scenes();
}

TEST_F(GL, RenderModesDrawFacesEdgesOrCorners) {
  VUnitList list;
  list.push_back(slab({-10, 10, 0}, {20, 20, 1}, {1, 1, 1, 1}));
  // Draws in the view's current render mode and counts pixels with any red; the slab is white, so
  // each pixel it covers counts.
  auto count_lit = [&] {
    draw_list_frame(view_, list, false, nullptr);
    int lit = 0;
    auto f = frame();
    for (std::size_t i = 0; i < f.size(); i += 3) lit += f[i] > 0;
    return lit;
  };
  const int filled = count_lit();
  view_.render_mode = RenderMode::line;
  const int lines = count_lit();
  view_.render_mode = RenderMode::point;
  const int points = count_lit();
  EXPECT_GT(filled, 1000);
  EXPECT_GT(lines, 50);
  // Edges have to cover far less than the filled faces, which shows that the mode took effect.
  EXPECT_LT(lines, filled / 4);
  EXPECT_GT(points, 0);
  EXPECT_LT(points, lines);
}

TEST_F(GL, PointShapesDrawLinesThroughTheirPoints) {
  VUnitList list(3);
  list[0].world_position = {-15, 0, 0};
  list[1].world_position = {15, 0, 0};
  list[2].shape_type = shape_line;
  list[2].color = {1, 1, 0, 1};
  list[2].points = {&list[0], &list[1]};
  draw_list_frame(view_, list, false, nullptr);
  int x, y;
  project({0, 0, 0}, x, y);
  int yellow = 0;
  for (int dy = -1; dy <= 1; ++dy) yellow += pixel(x, y + dy)[0] > 0;
  EXPECT_GE(yellow, 1);
  EXPECT_EQ(list[2].buffers[positions].size(), 24u);
  list[2].points.clear();
  list[2].buffers.free();
  draw_list_frame(view_, list, false, nullptr);  // no points: an empty array, nothing drawn
  EXPECT_EQ(list[2].buffers[positions].size(), 0u);
  EXPECT_EQ(pixel(x, y)[0], 0);
}

// A file that cannot be opened yields an empty string, not an error.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test an empty working directory, because images and log.txt are found by relative
// names, and an empty cache, so that loads really happen and are logged. The process id in the
// name keeps simultaneous runs apart.
class Textures : public GL {
 protected:
  void SetUp() override {
    GL::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("renderer_textures_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    empty_texture_cache();
  }
  void TearDown() override {
    empty_texture_cache();
    // Leaves the directory before it is removed.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // An image of w x h in two halves, left `a` and right `b` (BGR bytes), in the given format.
  static void write_image(const std::string& name, int w, int h, FREE_IMAGE_FORMAT format,
                          std::array<unsigned char, 3> a, std::array<unsigned char, 3> b) {
    FIBITMAP* image = FreeImage_Allocate(w, h, 24);
    for (int y = 0; y < h; ++y) {
      // FreeImage stores the bottom row first, which makes no difference here since all rows are
      // alike.
      BYTE* row = FreeImage_GetScanLine(image, y);
      for (int x = 0; x < w; ++x) std::copy_n((x < w / 2 ? a : b).data(), 3, row + 3 * x);
    }
    ASSERT_TRUE(FreeImage_Save(format, image, name.c_str(), 0));
    FreeImage_Unload(image);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(Textures, LoadedOnceAndUploadedAt32Bits) {
  write_image("halves.png", 64, 32, FIF_PNG, {0, 0, 255}, {255, 0, 0});
  const unsigned t = get_texture("halves.png");
  ASSERT_NE(t, no_texture);
  EXPECT_EQ(get_texture("halves.png"), t);
  // Comparing the complete log proves that the second request loaded nothing: it would have added
  // a line.
  EXPECT_EQ(read_file("log.txt"), "Creating texture 'halves.png'... ok\n");
  glBindTexture(GL_TEXTURE_2D, t);
  GLint w = 0, h = 0, w1 = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(w1, 32);  // mipmaps exist
  std::vector<unsigned char> rgba(64 * 32 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  EXPECT_EQ(rgba[0], 255);  // left half red
  EXPECT_EQ(rgba[2], 0);
  // Byte 63 * 4 starts the last pixel of the first row; + 2 is its blue and + 0 its red.
  EXPECT_EQ(rgba[63 * 4 + 2], 255);  // right half blue
  EXPECT_EQ(rgba[63 * 4 + 0], 0);
}

TEST_F(Textures, JpegAndNamesThatDifferInCase) {
  write_image("photo.jpg", 16, 16, FIF_JPEG, {0, 255, 0}, {0, 255, 0});
  // Needs a file system that tells upper from lower case, or both names would be the same file.
  std::filesystem::copy_file("photo.jpg", "PHOTO.JPG");
  const unsigned a = get_texture("photo.jpg"), b = get_texture("PHOTO.JPG");
  EXPECT_NE(a, no_texture);
  EXPECT_NE(b, no_texture);
  EXPECT_NE(a, b);
  EXPECT_EQ(read_file("log.txt"), "Creating texture 'photo.jpg'... ok\nCreating texture 'PHOTO.JPG'... ok\n");
}

TEST_F(Textures, FailuresAreReportedOnceAndCached) {
  std::ofstream("broken.png") << "not an image at all";
  std::ofstream("noname") << "nor is this";
  // Three rounds against a log with one line per name show that failures are remembered. The empty
  // name gets no line at all.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get_texture("missing.png"), no_texture);
    EXPECT_EQ(get_texture("broken.png"), no_texture);
    EXPECT_EQ(get_texture("noname"), no_texture);
    EXPECT_EQ(get_texture(""), no_texture);
  }
  EXPECT_EQ(read_file("log.txt"),
            "Creating texture 'missing.png'... WARNING unable to load image\n"
            "Creating texture 'broken.png'... WARNING unable to load image\n"
            "Creating texture 'noname'... WARNING unknown image format\n");
}

TEST_F(Textures, ImagesBeyondTheDriverLimitAreScaledDown) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  // Only the width exceeds the limit, yet both sides shrink: 2 * max / (max + 100) is just under
  // 2, and its whole part is the height of 1 expected below.
  write_image("wide.png", max + 100, 2, FIF_PNG, {1, 2, 3}, {4, 5, 6});
  const unsigned t = get_texture("wide.png");
  ASSERT_NE(t, no_texture);
  glBindTexture(GL_TEXTURE_2D, t);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, max);
  EXPECT_EQ(h, 1);
}

TEST_F(Textures, BothMipmapBuildersMakeEveryLevel) {
  std::vector<unsigned char> bgra(8 * 4 * 4, 200);
  for (bool automatic : {true, false}) {
    unsigned t = upload_texture(bgra.data(), 8, 4, automatic);
    GLint w = 0;
    // Widths go 8, 4, 2, 1, so level 3 is the last. The query reads the bound texture and so
    // relies on upload_texture() leaving the new one bound.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 1) << automatic;
    glDeleteTextures(1, &t);
  }
}

TEST_F(Textures, TexturedSlabShowsItsImage) {
  write_image("halves.png", 64, 64, FIF_PNG, {0, 0, 255}, {255, 0, 0});
  VUnitList list;
  list.push_back(slab({-10, 10, 0}, {20, 20, 1}, {1, 1, 1, 1}));
  list[0].texture = get_texture("halves.png");
  list[0].single_sided = 1;  // the far face from inside, as the table maps it
  draw_list_frame(view_, list, false, nullptr);
  ASSERT_TRUE(list[0].buffers[texcoords]);
  int reds = 0, blues = 0;
  auto f = frame();
  for (std::size_t i = 0; i < f.size(); i += 3) {
    // The thresholds leave out pixels where filtering mixes the two halves.
    reds += f[i] > 100 && f[i + 2] < 30;
    blues += f[i + 2] > 100 && f[i] < 30;
  }
  EXPECT_GT(reds, 100);
  EXPECT_GT(blues, 100);
}

// Slabs drawn in runs against the same slabs each drawn alone: a mixed scene of alike and other
// slabs, two-sided, single-sided and culled, bent, translucent and textured ones among them,
// some cut by the window's edges or the near plane, seen from several places.
class Runs : public GL {
 protected:
  // The switch is global and would otherwise carry over into later tests.
  void TearDown() override { allow_runs(true); }

  static VUnitList mixed_scene(unsigned seed, unsigned texture) {
    std::mt19937 rng(seed);
    // Steps of a thousandth of the span, from lo to just below hi.
    auto between = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() % 1000) / 1000.0f; };
    const Vec4 palette[3] = {{1, 1, 1, 1}, {0.3f, 0.6f, 1, 1}, {1, 0.5f, 0.2f, 1}};
    VUnitList list;
    for (int i = 0; i < 160; ++i) {
      // The colour changes every 12 slabs, so neighbours are often alike and can form runs, while
      // each ninth slab from 4 on is translucent and breaks in.
      const Vec4 colour = i % 9 == 4 ? Vec4{0.8f, 0.2f, 0.2f, 0.5f} : palette[(i / 12) % 3];
      VUnit v = slab({between(-45, 35), between(-25, 35), between(-60, 42)},
                     {between(2, 12), between(2, 12), between(2, 12)}, colour);
      rotate_y(v.matrix, between(0, 90));
      rotate_x(v.matrix, between(0, 90));
      const float sides[3] = {0, 1, 0.5f};
      v.single_sided = sides[rng() % 3];
      if (i % 7 == 3) v.deformation = 1 + static_cast<int>(rng() % 4);
      if (i % 23 == 11) v.texture = texture;
      list.push_back(std::move(v));
    }
    return list;
  }

  // Leaves the runs switch as it was last given; a later frame without this helper still follows
  // it.
  static std::vector<unsigned char> drawn(VUnitList& list, bool runs) {
    allow_runs(runs);
    draw_list_frame(view_, list, false, nullptr);
    return frame();
  }
};

TEST_F(Runs, DrawTheSamePictureAsSlabsDrawnAlone) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const unsigned char texels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minifying filter wants mipmaps. With level 0 alone the texture would be incomplete
  // and the slabs would be drawn untextured.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  for (unsigned seed : {1u, 2u, 3u}) {
    VUnitList list = mixed_scene(seed, texture);
    const struct {
      Vec3 move, turn;
    } views[] = {{{0, 0, 0}, {0, 0, 0}}, {{6, -4, 10}, {10, 25, 0}}, {{-10, 8, -30}, {-15, -40, 5}}};
    for (const auto& view : views) {
      move_camera(view.move.x, view.move.y, view.move.z);
      rotate_camera(view.turn.x, view.turn.y, view.turn.z);
      const auto alone = drawn(list, false);
      const auto together = drawn(list, true);
      int lit = 0, differing = 0;
      for (std::size_t i = 0; i < alone.size(); ++i) {
        lit += alone[i] != 0;
        // Compared byte for byte, without tolerance.
        differing += alone[i] != together[i];
      }
      EXPECT_EQ(differing, 0) << "seed " << seed << ", view moved by " << view.move.x << " " << view.move.y;
      EXPECT_GT(lit, 3000);
      // Picking reads the same vunit everywhere, with and without a pick target.
      for (int y = 3; y < height; y += 19)
        for (int x = 2; x < width; x += 17) {
          allow_runs(false);
          const unsigned expected = pick(list, x, y);
          // Slab 37 is opaque, unbent and untextured, so a target that might belong to a run is
          // still picked by itself.
          const unsigned expected_target = pick(list, x, y, &list[37]);
          allow_runs(true);
          // The picks below should meet the state that a normal frame with runs leaves behind.
          draw_list_frame(view_, list, false, nullptr);
          ASSERT_EQ(pick(list, x, y), expected) << x << " " << y;
          ASSERT_EQ(pick(list, x, y, &list[37]), expected_target) << x << " " << y;
        }
    }
    camera_home();
  }
  glDeleteTextures(1, &texture);
}

TEST_F(Runs, AlikeNeighboursShareBuffersUntilOneChanges) {
  VUnitList list;
  for (int i = 0; i < 100; ++i) list.push_back(slab({-40.0f + 0.8f * i, 5, -20}, {0.6f, 4, 3}, {1, 1, 1, 1}));
  const int before = live_vertex_buffers();
  const long builds = mesh_builds();
  const auto one_run = drawn(list, true);
  EXPECT_EQ(live_vertex_buffers(), before + 3) << "one run: positions, normals, indices";
  // Sharing saves buffers, not work: each slab still counts as one build.
  EXPECT_EQ(mesh_builds(), builds + 100);
  draw_list_frame(view_, list, false, nullptr);
  EXPECT_EQ(mesh_builds(), builds + 100) << "a still frame builds nothing";
  EXPECT_EQ(frame(), one_run);
  list[50].color = {0, 1, 0, 1};  // in place, as nothing else does: the runs notice
  const auto three_runs = drawn(list, true);
  // Slab 50 splits the run into 0 to 49, 50 alone and 51 to 99. Three runs of three buffers make
  // 9, so the buffers of the old run are gone.
  EXPECT_EQ(live_vertex_buffers(), before + 9);
  EXPECT_NE(three_runs, one_run);
  EXPECT_EQ(drawn(list, false), three_runs);
  list[60].single_sided = 1;
  EXPECT_EQ(drawn(list, true), drawn(list, false));
  list[70].color.w = 0.5f;  // into the translucent pass
  EXPECT_EQ(drawn(list, true), drawn(list, false));
  sworph().t = 0.5f;  // a sworph frame lets the runs go
  // The comparisons above call drawn() with true and false in an order the language leaves open,
  // so the switch has to be set again.
  allow_runs(true);
  draw_list_frame(view_, list, false, nullptr);
  EXPECT_EQ(live_vertex_buffers(), before + 3 * 100) << "every slab with buffers of its own";
  sworph().t = 1;
}

TEST_F(Runs, GoWithTheScenes) {
  const int before = live_vertex_buffers();
  for (int i = 0; i < 10; ++i) scenes().shown.push_back(slab({-20.0f + 4 * i, 5, -20}, {3, 3, 3}, {1, 1, 1, 1}));
  draw_frame(view_, false);
  // Ten alike slabs form one run with its three buffers, which destroy_scenes() then has to
  // release.
  EXPECT_EQ(live_vertex_buffers(), before + 3);
  destroy_scenes();
  EXPECT_EQ(live_vertex_buffers(), before);
}

// What follows the scene in the frame (the prompt bar) meets the culling the last slab's own
// draws leave: off after a two-sided slab, on with back faces culled after a single-sided one.
TEST_F(Runs, LeaveCullingAsTheLastSlabDrawnAloneWould) {
  for (float last : {0.0f, 1.0f, 0.5f}) {
    VUnitList list;
    for (int i = 0; i < 5; ++i) list.push_back(slab({-20.0f + 8 * i, 5, -20}, {6, 6, 6}, {1, 1, 1, 1}));
    list.back().single_sided = last;
    for (bool runs : {false, true}) {
      drawn(list, runs);
      GLint mode = 0;
      glGetIntegerv(GL_CULL_FACE_MODE, &mode);
      // Only a value of exactly 1 leaves culling on. 0.5 draws both sides and ends as 0 does, with
      // culling off and the mode at front faces.
      EXPECT_EQ(glIsEnabled(GL_CULL_FACE), last == 1) << last << " " << runs;
      EXPECT_EQ(mode, last == 1 ? GL_BACK : GL_FRONT) << last << " " << runs;
    }
  }
}

}  // namespace
}  // namespace renderer
