/*
 * Builds this program's Spanish collator by taking the tailoring rules of ICU's own Spanish
 * collator and appending the padding rule. It also gives the version texts that tell whether a
 * stored image still matches the running ICU.
 */
#include "data/store/collation_image/spanish_rules.h"

#include <unicode/uversion.h>

namespace kv::collation {
namespace {

constexpr char16_t kPaddingRule[] = u"&[before 1]' '<\uE000<\uE001<\uE002";

} // namespace

std::string versionText(const UCollator* c)
{
    UVersionInfo v;
    ucol_getVersion(c, v);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, text);
    return text;
}

CollatorPtr spanishFromRules(std::string& spanishVersion, UErrorCode& status)
{
    const CollatorPtr spanish(ucol_open("es", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    spanishVersion = versionText(spanish.get());
    int32_t length = 0;
    const UChar* tailoring = ucol_getRules(spanish.get(), &length);
    std::u16string rules(tailoring, static_cast<std::size_t>(length));
    rules += kPaddingRule;
    UParseError parseError;
    CollatorPtr built(ucol_openRules(
        rules.data(), static_cast<int32_t>(rules.size()), UCOL_DEFAULT, UCOL_DEFAULT, &parseError, &status));
    return U_FAILURE(status) ? nullptr : std::move(built);
}

} // namespace kv::collation
