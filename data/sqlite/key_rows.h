#pragma once

// Rows of one key waiting to be written together: each a sort value and the
// position of its record. A value of up to 8 bytes is kept in its row, a
// longer one in blocks shared by all the rows, so that a million rows take
// their values' bytes and 32 more each instead of an allocation each.

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kv {

class KeyRows {
public:
    void add(QByteArrayView value, std::int64_t position);
    // Puts the rows in the key's order: by value (memcmp, a shorter value
    // before a longer one that starts with it), then by position.
    void sort();
    std::size_t size() const { return rows_.size(); }
    void reserve(std::size_t rows) { rows_.reserve(rows); }
    // Lets go of the rows added after the first `rows`.
    void keepFirst(std::size_t rows) { rows_.resize(std::min(rows, rows_.size())); }
    QByteArrayView value(std::size_t row) const;
    std::int64_t position(std::size_t row) const { return rows_[row].position; }
    // The bytes the rows hold, reserved room included.
    std::size_t memory() const;

private:
    struct Row {
        char head[8]; // the value's first bytes, zeros past its end
        std::int64_t position;
        const char* rest; // the whole value when it is longer than `head`
        std::uint32_t size;
    };
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
};

} // namespace kv
