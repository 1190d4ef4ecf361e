#pragma once

#include <cstdlib>
#include <functional>
#include <vector>

/** The C library's random sequence, which a host and every plug-in in its process draw from. */
namespace RandomSequence
{
inline constexpr int kDraws = 8;

/** The sequence from `seed`, drawn in one go. */
inline std::vector<int> drawnInOneGo (unsigned seed)
{
    std::srand (seed);
    std::vector<int> drawn;

    for (int i = 0; i < kDraws; ++i)
        drawn.push_back (std::rand());

    return drawn;
}

/** The sequence from `seed`, half drawn before `between` runs and half after: the same as
    drawnInOneGo when `between` left the generator alone. */
inline std::vector<int> drawnAround (unsigned seed, const std::function<void()>& between)
{
    std::srand (seed);
    std::vector<int> drawn;

    for (int i = 0; i < kDraws / 2; ++i)
        drawn.push_back (std::rand());

    between();

    for (int i = kDraws / 2; i < kDraws; ++i)
        drawn.push_back (std::rand());

    return drawn;
}
} // namespace RandomSequence
