// Run by the build: writes the image of the Spanish collator, with the ICU
// and Spanish-rule versions it was made with, as a C++ source.
//   kv_collation_image OUTPUT.cpp

#include "data/store/collation_image/spanish_rules.h"

#include <cstdio>
#include <fstream>
#include <unicode/uclean.h>
#include <vector>

// Exits with 2 on a wrong argument count, with 1 when the collator or its image cannot be made or
// the output cannot be written, and with 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_collation_image OUTPUT.cpp\n");
        return 2;
    }
    std::string spanishVersion;
    std::vector<uint8_t> image;
    {
        UErrorCode status = U_ZERO_ERROR;
        const kv::collation::CollatorPtr collator = kv::collation::spanishFromRules(spanishVersion, status);
        if (collator) {
            // This first call, with no buffer, only measures. ICU returns the image's length and
            // sets a buffer-overflow status, which the next line clears so that the second call,
            // into a buffer of exactly that length, starts from a clean status.
            const int32_t length = ucol_cloneBinary(collator.get(), nullptr, 0, &status);
            status = U_ZERO_ERROR; // the size asked for
            image.resize(static_cast<std::size_t>(length));
            ucol_cloneBinary(collator.get(), image.data(), length, &status);
        }
        // A failure here comes from building the rules or from the second copy, since the
        // measuring call's status was reset.
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "kv_collation_image: %s\n", u_errorName(status));
            return 1;
        }
    }
    UVersionInfo icu;
    u_getVersion(icu);
    char icuText[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icuText);
    // Runs only after the collator, its image and both version texts are in hand, so nothing uses
    // ICU afterwards.
    u_cleanup();

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Made by the build (kv_collation_image) from ICU's Spanish rules.\n"
        << "#include \"data/store/collation_image/spanish_image.h\"\n\n"
        << "namespace kv::collation::image {\n\n"
        << "const char kIcuVersion[] = \"" << icuText << "\";\n"
        << "const char kSpanishVersion[] = \"" << spanishVersion << "\";\n"
        << "const int kLength = " << image.size() << ";\n"
        << "alignas(16) const unsigned char kBytes[] = {";
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Sixteen bytes to a row, each written as a decimal number followed by a comma. A trailing
        // comma before the closing brace is valid C++.
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(image[i]) << ',';
    }
    out << "\n};\n\n} // namespace kv::collation::image\n";
    out.close();
    // The stream's state after close tells whether any write or the close itself failed.
    return out ? 0 : 1;
}
