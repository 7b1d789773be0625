#pragma once

// Declarative description of a record file: its fields with their byte layout,
// its memos and its keys. Everything else in data/ (record buffers, the SQLite
// schema, key order, import and export) is generic over these tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

enum class FieldType : std::uint8_t {
    Long, // 32-bit signed integer, little-endian
    Short, // 16-bit signed integer, little-endian
    Text, // N bytes of Windows-1252, padded on the right with spaces
    Date, // day (1 byte), month (1 byte), year (16-bit); all zero = no date
    Decimal, // signed packed decimal, N bytes, 2N-1 digits, two of them decimals
};

struct FieldDef {
    std::string_view label; // with prefix, e.g. "KVG:LOGRADO"
    FieldType type;
    int offset; // in the fixed part of the record
    int size; // bytes
};

// A field as the tables write it: label, type and size. `layOut` gives each
// its offset, one after the other in the order written.
struct FieldSpec {
    std::string_view label;
    FieldType type;
    int size;
};

template <std::size_t N> constexpr std::array<FieldDef, N> layOut(const FieldSpec (&fields)[N])
{
    std::array<FieldDef, N> laidOut {};
    int offset = 0;
    for (std::size_t i = 0; i < N; ++i) {
        laidOut[i] = FieldDef {fields[i].label, fields[i].type, offset, fields[i].size};
        offset += fields[i].size;
    }
    return laidOut;
}

// Bytes the laid-out fields take: the record length of their file.
template <std::size_t N> constexpr int layoutLength(const std::array<FieldDef, N>& fields)
{
    return N == 0 ? 0 : fields[N - 1].offset + fields[N - 1].size;
}

struct MemoDef {
    std::string_view label; // e.g. "KVG:OBSPPI"
    int size; // at most this many characters (bytes of Windows-1252)
};

struct KeyComponent {
    int field; // index into FileDef::fields, or into FileDef::memos when `memo`
    bool descending = false;
    bool memo = false;
    // The text is kept as a digest of its exact bytes (trailing spaces aside)
    // instead of its sort key: equal texts come together, in no meaningful
    // order, and a long text takes no more room than a short one. Memos are
    // always kept this way.
    bool digest = false;
};

struct KeyDef {
    std::string_view label; // e.g. "KVG:CLAVE_PRIMARIA"
    std::span<const KeyComponent> components;
    bool unique = false;
    bool optional = true;
    bool caseInsensitive = false;
    bool primary = false;
    bool autoNumber = false; // numbered by the file manager on insert
};

struct FileDef {
    std::string_view label; // "KVSEGUIR"
    std::string_view fileName; // "KVSEGUIR.TPS"
    std::string_view prefix; // "KVG"
    int recordLength; // bytes of the fixed part
    std::span<const FieldDef> fields;
    std::span<const MemoDef> memos;
    std::span<const KeyDef> keys;

    int fieldIndex(std::string_view name) const; // -1 when unknown
    int memoIndex(std::string_view name) const; // -1 when unknown
    int keyIndex(std::string_view name) const; // -1 when unknown
};

// Strips the "PREFIX:" part of a label: "KVG:LOGRADO" -> "LOGRADO".
std::string_view bareName(std::string_view label);

} // namespace kv
