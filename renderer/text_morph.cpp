/*
 * Turns one string into another by keeping their common beginning and end, erasing the old middle
 * from its end and then typing the new one. The overload with out does the work, so a caller can
 * reuse one string's storage.
 */
#include <algorithm>
#include <cmath>

#include "renderer/transition.h"

namespace renderer {

void text_morph(std::string_view a, std::string_view b, float s, std::string& out) {
  if (a == b) {
    out.assign(a);
    return;
  }
  const std::size_t shorter = std::min(a.size(), b.size());
  std::size_t p = 0;
  while (p < shorter && a[p] == b[p]) ++p;
  std::size_t q = 0;
  while (p + q < shorter && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
  const std::string_view old_middle = a.substr(p, a.size() - p - q), new_middle = b.substr(p, b.size() - p - q);
  if (old_middle.size() < 5 && new_middle.size() < 5) {
    out.assign(b);
    return;
  }
  // s comes from the easing, but a caller's value outside 0..1 must not reach past a middle.
  const double total = static_cast<double>(old_middle.size() + new_middle.size());
  // Counts steps over both middles: with 5 and 5 bytes, 0.3 erases three and 0.8 leaves three
  // typed. NaN fails the test below and gives 0.
  const double scaled = std::trunc(total * static_cast<double>(s));
  const std::size_t n = scaled > 0 ? static_cast<std::size_t>(std::min(scaled, total)) : 0;
  out.assign(a.substr(0, p));
  if (n < old_middle.size())
    out.append(old_middle.substr(0, old_middle.size() - n));
  else
    out.append(new_middle.substr(0, n - old_middle.size()));
  out.append(b.substr(b.size() - q));
}

std::string text_morph(std::string_view a, std::string_view b, float s) {
  std::string out;
  text_morph(a, b, s, out);
  return out;
}

}  // namespace renderer
