// The scene dimensions, looked up by name once at start-up; an absent one reads as nothing.
#pragma once

#include "cellstore/cellstore.h"

namespace renderer {

enum Dim {
  d_2,
  d_mastershape,
  d_size,
  d_color,
  d_parentcenter,
  d_parentrotate,
  d_translate,
  d_rotate,
  d_center,
  d_relativesize,
  d_singlesided,
  d_continuity,
  d_represents,
  d_representstype,
  d_texture,
  d_font,
  d_text,
  d_fontcolor,
  d_fontsize,
  d_reverse,
  d_currentposition,
  d_flowposition,
  d_relativeposition,
  d_points,
  d_1,
  d_globaltranslate,
  d_screenposition,
  dim_count
};

// The dimension cell, or none when no dimension had the name at start-up.
cellstore::Cell* dim(Dim d);

}  // namespace renderer
