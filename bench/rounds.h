#pragma once

// Timing ours against a peer doing the same work: rounds in which each runs
// once, in turns (who goes first alternates), so that whatever the machine
// does meanwhile falls on both; figures are medians over the rounds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace kv::bench {

inline double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Alternated {
    std::vector<double> ours;
    std::vector<double> peer;
};

// `ours` and `peer` each return the seconds their timed part took (the
// untimed preparation of a round stays outside).
inline Alternated alternate(
    int rounds, const std::function<double()>& ours, const std::function<double()>& peer)
{
    Alternated times;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            times.ours.push_back(ours());
            times.peer.push_back(peer());
        } else {
            times.peer.push_back(peer());
            times.ours.push_back(ours());
        }
    }
    return times;
}

} // namespace kv::bench
