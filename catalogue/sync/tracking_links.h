#pragma once

// What ties a tracking row (KVSEGUIR) to its catalogue entry (KVAPRENDE):
// the subject number, the prioritised content and the learning. Texts are
// equal when they are equal once padded with spaces to the same length;
// capitals and small letters differ.
//
// The catalogue's links are numbered; a tracking row is recognised from its
// texts as its record holds them.

#include "data/record/record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv {

class CatalogueLinks {
public:
    // Adds a catalogue entry; returns the number of its link (entries with
    // equal links get the same number).
    int add(const Record& entry);
    // The number of a tracking row's link (a KVSEGUIR record), or -1 when no
    // entry added so far has it.
    int find(const Record& row) const;
    bool empty() const { return links_.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    using TextIds = std::unordered_map<std::string, int, Hash, std::equal_to<>>;
    struct Link {
        std::int32_t subject;
        int content;
        int learning;
        bool operator==(const Link&) const = default;
    };
    struct LinkHash {
        std::size_t operator()(const Link& l) const;
    };

    static int idOf(TextIds& ids, std::string_view text);
    static int foundId(const TextIds& ids, std::string_view text);

    TextIds contents_, learnings_; // Windows-1252, without trailing spaces
    std::unordered_map<Link, int, LinkHash> links_;
};

} // namespace kv
