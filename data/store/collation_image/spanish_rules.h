#pragma once

// The Spanish collator this program sorts with: ICU's Spanish rules with
// the padding rule added (see collation.cpp). Building it from its rules
// costs tens of millions of instructions, so the build keeps an image of
// it (collation_image_main.cpp) that a process opens instead; this is the
// one place the collator is described, for both.

#include <memory>
#include <string>
#include <unicode/ucol.h>

namespace kv::collation {

// Stand-ins for the padding rule, private-use characters (never decoded from
// Windows-1252) ranked just below the space, above every character that
// sorts below it: a space followed by such a character, the end of the
// text, a space followed by anything else.
inline constexpr char16_t kSpaceBeforeLow = u'\uE000';
inline constexpr char16_t kEnd = u'\uE001';
inline constexpr char16_t kSpaceBeforeHigh = u'\uE002';

struct CloseCollator {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CloseCollator>;

// ICU's version text of a collator ("153.112.41.0").
std::string versionText(const UCollator* c);

// The Spanish collator built from its rules; null with `status` failed.
// `spanishVersion` gets the version of ICU's own Spanish collator, which the
// rules come from.
CollatorPtr spanishFromRules(std::string& spanishVersion, UErrorCode& status);

} // namespace kv::collation
