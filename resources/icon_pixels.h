#pragma once

// The button icons as premultiplied ARGB pixels, one square image per icon
// and size, made from resources/icons at build time.

#include <cstdint>
#include <span>

namespace kv::icon_pixels {

struct Image {
    const char* name; // the icon's file name without ".svg"
    int size; // width and height in pixels
    const std::uint32_t* argb; // size * size pixels, row by row
};

std::span<const Image> images();

} // namespace kv::icon_pixels
