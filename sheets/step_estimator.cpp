#include "sheets/step_estimator.h"

#include "data/record/cp1252.h"
#include "data/store/collation.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kv::sheets {
namespace {

// Four characters tell names apart well enough for a progress bar.
constexpr int kSignificant = 4;

// The alphabet, in order; rank 0 is below all of it.
constexpr std::u16string_view kAlphabet = u"0123456789ABCDEFGHIJKLMNÑOPQRSTUVWXYZ";
constexpr std::int64_t kBase = static_cast<std::int64_t>(kAlphabet.size()) + 1;
constexpr int kIgnored = -1;

// Rank of every Windows-1252 byte: how many letters and digits sort at or
// below it by base letter (Á with A, capitals and small letters alike, Ñ a
// letter of its own). Characters outside the alphabet share the rank of the
// alphabet character below them, so the ranking follows the keys' order
// without gaps; characters that order skips altogether are skipped here too.
const std::array<int, 256>& ranks()
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t {};
        const auto letters = collation::Level::Letters;
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(b));
            const QStringView c(&ch, 1);
            int& rank = t[static_cast<std::size_t>(b)];
            if (collation::compare(c, u"", letters) == 0) {
                rank = kIgnored;
                continue;
            }
            for (const char16_t a : kAlphabet) {
                rank += collation::compare(QStringView(&a, 1), c, letters) <= 0 ? 1 : 0;
            }
        }
        return t;
    }();
    return table;
}

} // namespace

std::int64_t StepEstimator::position(const QByteArray& value)
{
    const std::array<int, 256>& rank = ranks();
    std::int64_t p = 0;
    int digits = 0;
    for (qsizetype i = 0; i < value.size() && digits < kSignificant; ++i) {
        const int r = rank[static_cast<unsigned char>(value[i])];
        if (r != kIgnored) {
            p = p * kBase + r;
            ++digits;
        }
    }
    for (; digits < kSignificant; ++digits) {
        p *= kBase;
    }
    return p;
}

void StepEstimator::setLimits(const QByteArray& low, const QByteArray& high)
{
    low_ = position(low);
    high_ = position(high);
}

int StepEstimator::percent(const QByteArray& value) const
{
    const std::int64_t p = position(value);
    if (p >= high_) {
        return 100;
    }
    if (p <= low_) {
        return 0;
    }
    return static_cast<int>(std::clamp<std::int64_t>((p - low_) * 100 / (high_ - low_), 0, 100));
}

} // namespace kv::sheets
