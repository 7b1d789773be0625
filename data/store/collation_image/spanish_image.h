#pragma once

// The Spanish collator opened from the image the build made of it, far
// cheaper than building it from its rules at every start.

#include "data/store/collation_image/spanish_rules.h"

namespace kv::collation {

namespace image {
// Written by the build (kv_collation_image).
extern const char kIcuVersion[];
extern const char kSpanishVersion[];
extern const int kLength;
extern const unsigned char kBytes[];
} // namespace image

// The collator of the image, opened on `root` (ICU's root collator, to be
// kept open as long as it); null when this process's ICU is not the one
// the image was made with, or its Spanish rules changed: the caller then
// builds the collator from its rules. `spanishVersion` as spanishFromRules.
CollatorPtr spanishFromImage(const UCollator* root, std::string& spanishVersion);

} // namespace kv::collation
