// The scene dimensions, in the order of their lookup at start-up; an absent one reads as nothing.
#pragma once

#include "cellstore/cellstore.h"

namespace renderer {

enum Dim {
  d_1,
  d_2,
  d_mastershape,
  d_font,
  d_fontcolor,
  d_fontsize,
  d_size,
  d_color,
  d_text,
  d_relativesize,
  d_singlesided,
  d_parentcenter,
  d_parentrotate,
  d_translate,
  d_rotate,
  d_center,
  d_continuity,
  d_represents,
  d_representstype,
  d_texture,
  d_globaltranslate,
  d_points,
  d_flowposition,
  d_relativeposition,
  d_screenposition,
  d_reverse,
  d_currentposition,
  dim_count
};

// The dimension cell, or none when no dimension had the name at start-up.
cellstore::Cell* dim(Dim d);

}  // namespace renderer
