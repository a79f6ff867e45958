// The font engine handle and font discovery: fills the renderer's font table once at start-up.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace shell {

bool start_font_engine();
void stop_font_engine();
FT_Library font_engine();

// Searches the system's fonts as fontconfig lists them (logged as 'system'), then the
// application directory and its "fonts" directory, logging one line per directory with the
// faces it entered.
void search_fonts();

}  // namespace shell
