/*
 * Finds the cell of each scene dimension by name and holds a reference to it in one table indexed
 * by Dim, so that reading a dimension costs an array access instead of a search by name. The
 * lookup fills the table and must run before dim() is of use; the release empties it again.
 */
#include "renderer/dimensions.h"

#include <array>

#include "renderer/renderer.h"

namespace renderer {
namespace {

// The order must match Dim, because one number indexes both this array and the held cells:
// d_mastershape is 2 and so is the place of its name. A name left out would shift the later ones
// and leave a null pointer at the end, and it would still compile.
constexpr std::array<const char*, dim_count> names = {"d.1",
                                                      "d.2",
                                                      "d.mastershape",
                                                      "d.font",
                                                      "d.fontcolor",
                                                      "d.fontsize",
                                                      "d.size",
                                                      "d.color",
                                                      "d.text",
                                                      "d.relativesize",
                                                      "d.singlesided",
                                                      "d.parentcenter",
                                                      "d.parentrotate",
                                                      "d.translate",
                                                      "d.rotate",
                                                      "d.center",
                                                      "d.continuity",
                                                      "d.represents",
                                                      "d.representstype",
                                                      "d.texture",
                                                      "d.globaltranslate",
                                                      "d.points",
                                                      "d.flowposition",
                                                      "d.relativeposition",
                                                      "d.screenposition",
                                                      "d.reverse",
                                                      "d.currentposition"};

std::array<cellstore::CellRef, dim_count>& held() {
  static std::array<cellstore::CellRef, dim_count> dims;
  return dims;
}

}  // namespace

// The index is not checked, so d must be below dim_count.
cellstore::Cell* dim(Dim d) { return held()[d].get(); }

void lookup_scene_dimensions() {
  for (int d = 0; d < dim_count; ++d) {
    cellstore::Cell* cell = cellstore::find_dimension(names[d]);
    // The texture dimension is the one made and registered when absent; others stay empty, so
    // callers must be ready for null.
    if (!cell && d == d_texture) {
      cell = cellstore::create_dimension_cell(names[d]);
      cellstore::register_dimension(names[d], cell);
    }
    // Stored even when null, so a repeated lookup leaves no old cell behind.
    held()[d] = cellstore::CellRef(cell);
  }
}

void release_scene_dimensions() {
  for (auto& d : held()) d = cellstore::CellRef();
}

}  // namespace renderer
