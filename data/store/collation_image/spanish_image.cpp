/*
 * Opens the Spanish collator from the build's image, but only when the running ICU's version text
 * and its own Spanish collator's version text both equal those stored with the image. Any mismatch
 * or failure gives null, so the caller builds the collator from its rules instead.
 */
#include "data/store/collation_image/spanish_image.h"

#include <cstring>
#include <unicode/uversion.h>

namespace kv::collation {

CollatorPtr spanishFromImage(const UCollator* root, std::string& spanishVersion)
{
    UVersionInfo icu;
    u_getVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icuText);
    if (!root || std::strcmp(icuText, image::kIcuVersion) != 0) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    const CollatorPtr spanish(ucol_open("es", &status));
    // A changed Spanish version means the image's rules are no longer ICU's current ones.
    if (U_FAILURE(status) || versionText(spanish.get()) != image::kSpanishVersion) {
        return nullptr;
    }
    CollatorPtr opened(ucol_openBinary(image::kBytes, image::kLength, root, &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    spanishVersion = image::kSpanishVersion;
    return opened;
}

} // namespace kv::collation
