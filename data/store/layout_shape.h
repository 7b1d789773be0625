#pragma once

// What both storages derive a file's layout from: the column type of each
// kind of field in a storage's dialect, and the number that tells a layout
// built by this program from one built by another version.

#include "data/record/schema.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kv::schema {

// A storage's column type for each kind of field.
struct ColumnTypes {
    const char* integer; // Long, Short
    const char* decimal;
    const char* text;
    const char* date;
};

const char* columnType(FieldType type, const ColumnTypes& dialect);

// Which of a key's traits its text names: those that decide the key's order,
// or those and the ones that decide which rows and values it holds.
enum class KeyTraits { Order, All };

// A key's traits as text, for layoutHash.
std::string keyTraitsText(const KeyDef& key, KeyTraits traits);

// FNV-1a of the layout's text, folded to a positive 31-bit number.
int layoutHash(std::string_view text);

// The statement texts of a file, made by `build` the first time they are
// asked for and kept for the program's life; any thread may ask.
template <class Texts> const Texts& madeOnce(const FileDef& def, Texts (*build)(const FileDef&))
{
    static std::mutex mutex;
    static std::map<const FileDef*, Texts> made;
    const std::lock_guard lock(mutex);
    auto it = made.find(&def);
    if (it == made.end()) {
        it = made.emplace(&def, build(def)).first;
    }
    return it->second;
}

} // namespace kv::schema
