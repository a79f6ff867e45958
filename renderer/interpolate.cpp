/*
 * Computes the state of a transition record between its from and to units at fraction s. With one
 * unit missing, the record copies the other and fades it in or out. With both, numeric fields are
 * mixed, fields that cannot be mixed are taken from one side or switched halfway, and the matrix
 * is rebuilt last from the mixed angles and position.
 */
#include <cmath>

#include "renderer/scene.h"
#include "renderer/transition.h"

namespace renderer {
namespace {

// Equal ends give that value exactly, not rounded on the way: what does not change stays still,
// and so keeps its mesh from frame to frame.
float mix(float f, float t, float r, float s) { return f == t ? f : r * f + s * t; }
Vec2 mix(Vec2 f, Vec2 t, float r, float s) { return {mix(f.x, t.x, r, s), mix(f.y, t.y, r, s)}; }
Vec3 mix(Vec3 f, Vec3 t, float r, float s) { return {mix(f.x, t.x, r, s), mix(f.y, t.y, r, s), mix(f.z, t.z, r, s)}; }
Vec4 mix(Vec4 f, Vec4 t, float r, float s) {
  return {mix(f.x, t.x, r, s), mix(f.y, t.y, r, s), mix(f.z, t.z, r, s), mix(f.w, t.w, r, s)};
}

// A fading record is its unit as it is, with the unit's alphas scaled.
void fade(VUnit& record, const VUnit& unit, float alpha) {
  // Assigning the whole unit overwrites the record's own links, so they are saved here and put
  // back for the next frame.
  VUnit* from = record.from_unit;
  VUnit* to = record.to_unit;
  record = unit;
  record.from_unit = from;
  record.to_unit = to;
  record.color.w = unit.color.w * alpha;
  record.font_color.w = unit.font_color.w * alpha;
}

}  // namespace

// Half a cosine wave from 0 at a to 1 at b: with a = 0 and b = 2, t = 1 gives about 0.5. The two
// early returns leave only a < t < b, so the division is never by zero.
float ease(float a, float b, float t) {
  if (!(t > a)) return 0;
  if (t >= b) return 1;
  return static_cast<float>((1 - std::cos((t - a) * 3.1415 / (b - a))) * 0.5);
}

// The remainder lies within -180 to 180 degrees: from 350 to 10 it is 20, so s = 0.5 gives 360,
// not 180. The result is not wrapped.
float short_way(float from, float to, float s) { return from + s * std::remainder(to - from, 360.0f); }

void interpolate(VUnit& v, float s) {
  const VUnit* f = v.from_unit;
  const VUnit* t = v.to_unit;
  if (!f && !t) return;
  if (!f) return fade(v, *t, s);
  if (!t) return fade(v, *f, 1 - s);
  const float r = 1 - s;
  v.size = mix(f->size, t->size, r, s);
  v.extent = mix(f->extent, t->extent, r, s);
  v.color = mix(f->color, t->color, r, s);
  v.font_size = mix(f->font_size, t->font_size, r, s);
  v.font_color = mix(f->font_color, t->font_color, r, s);
  v.flow_cursor = mix(f->flow_cursor, t->flow_cursor, r, s);
  v.translate = mix(f->translate, t->translate, r, s);
  v.world_position = mix(f->world_position, t->world_position, r, s);
  v.flow_start = mix(f->flow_start, t->flow_start, r, s);
  v.parent_extent = mix(f->parent_extent, t->parent_extent, r, s);
  v.world_angles = {short_way(f->world_angles.x, t->world_angles.x, s),
                    short_way(f->world_angles.y, t->world_angles.y, s),
                    short_way(f->world_angles.z, t->world_angles.z, s)};
  v.morph_fraction = s;
  v.target_font = t->font;
  v.deformation = f->deformation;
  v.target_deformation = t->deformation;
  v.texture = s >= 0.5f ? t->texture : f->texture;
  // When the two units differ, the record keeps the cell it already had; represents follows the
  // same rule.
  if (f->cell == t->cell) v.cell = f->cell;
  if (f->represents == t->represents) v.represents = f->represents;
  const VUnit* own = v.transition_mode == 1 ? f : v.transition_mode == 2 ? t : nullptr;
  if (own) {
    // One half of a change of shape: that unit's shape, font and text, fading.
    const float alpha = own == f ? r : s;
    v.shape_type = own->shape_type;
    v.font = own->font;
    v.text = own->text;
    v.color.w = own->color.w * alpha;
    v.font_color.w = own->font_color.w * alpha;
  } else {
    v.shape_type = s >= 0.5f ? t->shape_type : f->shape_type;
    v.font = f->font;
    text_morph(f->text, t->text, s, v.text);
  }
  v.matrix = angles_to_matrix(v.world_angles, v.world_position);
}

}  // namespace renderer
