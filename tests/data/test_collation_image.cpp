// The Spanish collator opened from the build's image is the one built from
// its rules: the same version, which files record, and the same sort keys
// at every strength the keys use.

#include "data/store/collation_image/spanish_image.h"

#include <gtest/gtest.h>
#include <vector>

namespace kv::collation {
namespace {

std::vector<uint8_t> sortKey(const UCollator* c, std::u16string_view text)
{
    std::vector<uint8_t> key(256);
    const int32_t length = ucol_getSortKey(
        c, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), key.data(), 256);
    key.resize(static_cast<std::size_t>(length));
    return key;
}

TEST(SpanishCollator, TheImageOpensTheCollatorTheRulesBuild)
{
    UErrorCode status = U_ZERO_ERROR;
    const CollatorPtr root(ucol_open("", &status));
    ASSERT_TRUE(U_SUCCESS(status));
    std::string imageVersion;
    std::string rulesVersion;
    const CollatorPtr fromImage = spanishFromImage(root.get(), imageVersion);
    const CollatorPtr fromRules = spanishFromRules(rulesVersion, status);
    ASSERT_TRUE(fromImage) << "the image does not open with this process's ICU";
    ASSERT_TRUE(fromRules) << u_errorName(status);
    EXPECT_EQ(imageVersion, rulesVersion);
    EXPECT_EQ(versionText(fromImage.get()), versionText(fromRules.get()));

    const std::u16string texts[] = {u"ÑANDÚ", u"nandu", u"Nandú", u"ochoa", u"Ñoño", u"a \uE000", u"a\uE001",
        u"a \uE002", u"Peña", u"PENA", u"árbol", u"Arbol", u"ü", u"1000", u"\t"};
    for (const UCollationStrength strength : {UCOL_PRIMARY, UCOL_SECONDARY, UCOL_TERTIARY}) {
        SCOPED_TRACE(strength);
        ucol_setStrength(fromImage.get(), strength);
        ucol_setStrength(fromRules.get(), strength);
        for (const std::u16string& text : texts) {
            EXPECT_EQ(sortKey(fromImage.get(), text), sortKey(fromRules.get(), text));
        }
    }
}

} // namespace
} // namespace kv::collation
