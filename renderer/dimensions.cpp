#include "renderer/dimensions.h"
#include "renderer/renderer.h"

#include <array>

namespace renderer {
namespace {

constexpr std::array<const char*, dim_count> names = {
    "d.2",          "d.mastershape",   "d.size",      "d.color",         "d.parentcenter",  "d.parentrotate",
    "d.translate",  "d.rotate",        "d.center",    "d.relativesize",  "d.singlesided",   "d.continuity",
    "d.represents", "d.representstype", "d.texture",  "d.font",          "d.text",          "d.fontcolor",
    "d.fontsize",   "d.reverse",       "d.currentposition", "d.flowposition", "d.relativeposition", "d.points",
    "d.1",          "d.globaltranslate", "d.screenposition"};

std::array<cellstore::CellRef, dim_count>& held() {
  static std::array<cellstore::CellRef, dim_count> dims;
  return dims;
}

}  // namespace

cellstore::Cell* dim(Dim d) { return held()[d].get(); }

void lookup_scene_dimensions() {
  if (!cellstore::find_dimension("d.texture")) {
    cellstore::Cell* texture = cellstore::create_dimension_cell("d.texture");
    if (texture) cellstore::register_dimension("d.texture", texture);
  }
  for (int d = 0; d < dim_count; ++d) held()[d] = cellstore::CellRef(cellstore::find_dimension(names[d]));
}

void release_scene_dimensions() {
  for (auto& d : held()) d = cellstore::CellRef();
}

}  // namespace renderer
