// Writes 24-bit PNG files for screenshots the tests leave in the build tree. Uncompressed
// (stored) deflate blocks: no library needed, and the views are small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `pixels` holds width * height values 0x00RRGGBB, row by row from the top.
bool writePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);
