#include "data/sqlite/key_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kv {
namespace {

constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

std::uint64_t bigEndian(const char (&bytes)[8])
{
    std::uint64_t v;
    std::memcpy(&v, bytes, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    return v;
}

} // namespace

void KeyRows::add(QByteArrayView value, std::int64_t position)
{
    Row row {};
    row.position = position;
    row.size = static_cast<std::uint32_t>(value.size());
    const auto size = static_cast<std::size_t>(value.size());
    std::memcpy(row.head, value.data(), std::min(size, sizeof row.head));
    if (size > sizeof row.head) {
        if (blocks_.empty() || blockUsed_ + size > kBlockBytes) {
            // A value is never split between blocks; none is near a block's size.
            // Left unfilled: a page of the block is only touched, and made,
            // when a value is written to it (a few rows fill little of it).
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlockBytes, size)));
            blockUsed_ = 0;
        }
        char* at = blocks_.back().get() + blockUsed_;
        std::memcpy(at, value.data(), size);
        blockUsed_ += size;
        row.rest = at;
    }
    rows_.push_back(row);
}

void KeyRows::sort()
{
    const auto before = [](const Row& a, const Row& b) {
        const std::uint64_t ha = bigEndian(a.head);
        const std::uint64_t hb = bigEndian(b.head);
        if (ha != hb) {
            return ha < hb;
        }
        // Same first 8 bytes (or zeros past the end of the shorter).
        if (a.size > sizeof a.head && b.size > sizeof b.head) {
            const int c = std::memcmp(
                a.rest + sizeof a.head, b.rest + sizeof b.head, std::min(a.size, b.size) - sizeof a.head);
            if (c != 0) {
                return c < 0;
            }
        }
        return a.size != b.size ? a.size < b.size : a.position < b.position;
    };
    // Often they come in order already.
    if (!std::is_sorted(rows_.begin(), rows_.end(), before)) {
        std::sort(rows_.begin(), rows_.end(), before);
    }
}

QByteArrayView KeyRows::value(std::size_t row) const
{
    const Row& r = rows_[row];
    return QByteArrayView(r.size > sizeof r.head ? r.rest : r.head, static_cast<qsizetype>(r.size));
}

std::size_t KeyRows::memory() const
{
    return rows_.capacity() * sizeof(Row) + blocks_.size() * kBlockBytes;
}

} // namespace kv
