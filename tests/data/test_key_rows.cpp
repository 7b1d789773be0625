// Key rows sorted in memory fall in the order SQLite keeps a key's table:
// the sort value's bytes as memcmp compares them, a value before a longer
// one that starts with it, then the record's position.

#include "data/sqlite/key_rows.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kv {
namespace {

TEST(KeyRows, SortInTheOrderOfTheKeysTable)
{
    using namespace std::string_literals;
    // Values around the 8 bytes a row keeps in itself: zeros that a short
    // value is padded with, a shared head with different tails, high bytes.
    std::vector<std::pair<std::string, std::int64_t>> rows
        = {{"AB"s, 3}, {"AB\0"s, 1}, {"AB\0\0\0\0\0\0"s, 2}, {"AB\0\0\0\0\0\0\0"s, 1}, {"ABCDEFGH"s, 5},
            {"ABCDEFGHa"s, 4}, {"ABCDEFGH\xff"s, 1}, {"ABCDEFGHa"s, 2}, {"ABCDEFGHab"s, 9}, {"\xff\xfe"s, 1},
            {""s, 7}, {"\x80"s, 2}, {"AB"s, 1}};
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::string value(static_cast<std::size_t>(random() % 14), '\0');
        for (char& c : value) {
            c = static_cast<char>("\0\1AB\x7f\x80\xff"[random() % 7]);
        }
        rows.emplace_back(value, static_cast<std::int64_t>(random() % 50));
    }

    KeyRows keyRows;
    for (const auto& [value, position] : rows) {
        keyRows.add(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())), position);
    }
    keyRows.sort();
    std::sort(rows.begin(), rows.end());

    ASSERT_EQ(keyRows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QByteArrayView got = keyRows.value(i);
        ASSERT_EQ(std::string(got.data(), static_cast<std::size_t>(got.size())), rows[i].first) << i;
        ASSERT_EQ(keyRows.position(i), rows[i].second) << i;
    }
}

} // namespace
} // namespace kv
