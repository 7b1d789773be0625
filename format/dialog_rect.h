#pragma once

// Places in a window's layout, in dialog units. The windows place their
// controls from these, and the journeys click at the same places, so that
// a layout moved in one place moves for both.

namespace kv {

struct DialogSize {
    int width;
    int height;
};

struct DialogPoint {
    int x;
    int y;
};

// A width or height of -1 takes the control's own size.
struct DialogRect {
    int x;
    int y;
    int width = -1;
    int height = -1;

    constexpr DialogPoint centre() const { return {x + width / 2, y + height / 2}; }
    // A point at dx, dy from the top left corner.
    constexpr DialogPoint at(int dx, int dy) const { return {x + dx, y + dy}; }
};

} // namespace kv
