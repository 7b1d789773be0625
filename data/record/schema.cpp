/*
 * Finds a definition's fields, memos and keys by full label, and strips the prefix from labels.
 */
#include "data/record/schema.h"

namespace kv {

namespace {

template <typename T> int indexByLabel(std::span<const T> items, std::string_view label)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Exact, case-sensitive match; the first match wins, and no match gives -1.
        if (items[i].label == label)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

int FileDef::fieldIndex(std::string_view name) const
{
    return indexByLabel(fields, name);
}
int FileDef::memoIndex(std::string_view name) const
{
    return indexByLabel(memos, name);
}
int FileDef::keyIndex(std::string_view name) const
{
    return indexByLabel(keys, name);
}

std::string_view bareName(std::string_view label)
{
    const auto colon = label.find(':');
    // Only the part after the first colon is kept, so "A:B:C" gives "B:C".
    return colon == std::string_view::npos ? label : label.substr(colon + 1);
}

} // namespace kv
