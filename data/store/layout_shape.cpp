/*
 * Maps field kinds to a dialect's column types, writes a key's traits as short text and hashes
 * layout text with FNV-1a to a non-negative int.
 */
#include "data/store/layout_shape.h"

#include <cstdint>

namespace kv::schema {

const char* columnType(FieldType type, const ColumnTypes& dialect)
{
    switch (type) {
    case FieldType::Long:
    case FieldType::Short:
        return dialect.integer;
    case FieldType::Decimal:
        return dialect.decimal;
    case FieldType::Text:
        return dialect.text;
    case FieldType::Date:
        return dialect.date;
    }
    return "";
}

std::string keyTraitsText(const KeyDef& key, KeyTraits traits)
{
    const bool all = traits == KeyTraits::All;
    // An optional case-insensitive key on field 3 ascending and memo field 5 descending gives
    // "oci3a5dm" with All and "ci3a5d" with Order.
    std::string text = all && key.optional ? "o" : "";
    text += key.caseInsensitive ? "ci" : "cs";
    for (const KeyComponent& c : key.components) {
        text += std::to_string(c.field) + (c.descending ? "d" : "a");
        if (all) {
            text += std::string(c.memo ? "m" : "") + (c.digest ? "h" : "");
        }
    }
    return text;
}

int layoutHash(std::string_view text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h = (h ^ c) * 16777619u;
    }
    // Clearing the top bit keeps the int non-negative.
    return static_cast<int>(h & 0x7FFFFFFF);
}

} // namespace kv::schema
