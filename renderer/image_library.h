// The image library, loaded on first use: most runs read no image file, and loading the library
// with everything it links costs a start-up several milliseconds.
#pragma once

#include <FreeImage.h>

namespace renderer {

// The library's functions that textures and screenshots call.
struct ImageLibrary {
  decltype(&FreeImage_GetFileType) get_file_type;
  decltype(&FreeImage_GetFIFFromFilename) format_from_file_name;
  decltype(&FreeImage_Load) load;
  decltype(&FreeImage_Save) save;
  decltype(&FreeImage_Unload) unload;
  decltype(&FreeImage_GetBPP) bits_per_pixel;
  decltype(&FreeImage_GetWidth) width;
  decltype(&FreeImage_GetHeight) height;
  decltype(&FreeImage_ConvertTo32Bits) convert_to_32_bits;
  decltype(&FreeImage_Rescale) rescale;
  decltype(&FreeImage_ConvertToRawBits) convert_to_raw_bits;
  decltype(&FreeImage_ConvertFromRawBits) convert_from_raw_bits;
};

// The library, loaded by the first call; null when it cannot be loaded (asked again next time).
const ImageLibrary* image_library();

}  // namespace renderer
