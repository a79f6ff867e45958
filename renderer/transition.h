// The change from the shown scene to a new one: old and new vunits matched into transition
// records, each record brought to the current point of the change, and the text a morphing
// tetroid shows on the way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "renderer/scene_list.h"
#include "renderer/vecmath.h"

namespace renderer {

struct VUnit;

// 0 up to a, 1 from b on, between them (1 - cos((t - a) * 3.1415 / (b - a))) / 2 as a float.
// NaN gives 0.
float ease(float a, float b, float t);
inline float ease(float t) { return ease(0, 1, t); }

// From `from` toward `to` by the fraction s, the shorter way round (degrees).
float short_way(float from, float to, float s);

// The text shown at s between a and b: a common beginning and end kept, the old middle erased
// from its end, then the new one typed in. Middles both under 5 bytes give b at once. `out`
// keeps its capacity from call to call.
void text_morph(std::string_view a, std::string_view b, float s, std::string& out);
std::string text_morph(std::string_view a, std::string_view b, float s);

// Fills `transitions` with the records that take the drawn vunits of `shown` to those of
// `fresh`: morphs (mode 0), shape changes as a fade out (mode 1) and a fade in (mode 2), fades
// out of the unmatched old vunits, then fades in of the unmatched new ones (text last). Records
// point into both lists, which must stay where they are until the change is committed.
void match_scenes(VUnitList& shown, VUnitList& fresh, VUnitList& transitions);

// Brings a transition record to the eased fraction s of its change: fields blended between its
// from and to units, angles the short way round, the matrix made again from them.
void interpolate(VUnit& record, float s);

// Sets the camera flying to the first camera vunit of `fresh`, when there is one, so that at the
// end it looks the way that vunit faces. True when a flight was set.
bool start_flight(const VUnitList& fresh);
// The camera at the eased fraction e of its flight; nothing without a flight.
void fly(float e);
// The camera angles that show what a vunit with these world angles faces: the view applies its
// rotations as Rz Rx Ry, the inverse of a vunit's Ry Rx Rz, so each angle changes sign.
Vec3 view_angles_facing(Vec3 world_angles);

}  // namespace renderer
