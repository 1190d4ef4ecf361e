#include "engine/SafetyLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr std::uint32_t kMagnitudeMask = 0x7fffffffu;
constexpr std::uint32_t kInfinityBits = 0x7f800000u; // every NaN lies above it

std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

struct BlockPeak
{
    bool aboveCeiling = false;
    bool nonFinite = false;
};

/** Whether any sample's magnitude is above the ceiling, and whether any is a NaN or an
    infinity. The magnitudes are compared as the bit patterns of positive floats, which order
    as their values do, with the infinities and every NaN above the largest finite float; a
    NaN itself compares false with everything. */
BlockPeak findPeak (const float* const* channels, int numChannels, int numSamples, float ceiling) noexcept
{
    const auto ceilingBits = (std::int32_t) bitsOf (ceiling);
    const auto largestFinite = (std::int32_t) (kInfinityBits - 1);
    std::int32_t above = 0, nonFinite = 0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = channels[ch];

        if (samples == nullptr)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            std::int32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            bits &= (std::int32_t) kMagnitudeMask;
            above |= bits > ceilingBits ? 1 : 0;
            nonFinite |= bits > largestFinite ? 1 : 0;
        }
    }

    return {above != 0, nonFinite != 0};
}

} // namespace

SafetyLimiter::SafetyLimiter()
{
    updateCoefficients (44100.0);
}

void SafetyLimiter::prepare (double sampleRate, int, int)
{
    updateCoefficients (sampleRate);
    reset();
}

void SafetyLimiter::reset()
{
    envelope = 0.0f;
}

void SafetyLimiter::updateCoefficients (double sampleRate)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto release = releaseMs > 0.0f ? (double) releaseMs : 50.0;

    // The ceiling is never rounded up past the threshold it stands for.
    const auto exactCeiling = std::pow (10.0, (double) thresholdDb / 20.0);
    ceiling = (float) exactCeiling;

    if ((double) ceiling > exactCeiling)
        ceiling = std::nextafter (ceiling, 0.0f);

    // A release time as JUCE's ballistics filters read it: over it the envelope falls by
    // e^-2pi (about 55 dB), so any gain reduction the limiter meets in practice is gone.
    const auto perSample = std::exp (-2.0 * 3.14159265358979323846 * 1000.0 / (rate * release));
    releasePerSample = (float) perSample;

    for (int i = 0; i < kChunk; ++i)
    {
        decayFromStart[i] = (float) std::pow (perSample, i);
        growthFromStart[i] = (float) std::pow (perSample, -i);
    }
}

void SafetyLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const auto peak = findPeak (channels, numChannels, numSamples, ceiling);

    if (peak.nonFinite)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            if (channels[ch] != nullptr)
                std::fill (channels[ch], channels[ch] + numSamples, 0.0f);

        releaseOver (numSamples);
        return;
    }

    // Nothing above the ceiling and no reduction left to release: the block stays as it is.
    if (!peak.aboveCeiling && envelope == 0.0f)
        return;

    limit (channels, numChannels, numSamples);
}

void SafetyLimiter::releaseOver (int numSamples) noexcept
{
    if (envelope == 0.0f)
        return;

    envelope *= std::pow (releasePerSample, (float) numSamples);

    if (envelope <= ceiling)
        envelope = 0.0f;
}

void SafetyLimiter::limit (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto c = ceiling;
    float peaks[kChunk];
    float gains[kChunk];

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const auto n = std::min (kChunk, numSamples - start);

        std::fill (peaks, peaks + n, 0.0f);

        for (int ch = 0; ch < numChannels; ++ch)
            if (const auto* x = channels[ch])
                for (int i = 0; i < n; ++i)
                    peaks[i] = std::max (peaks[i], std::abs (x[start + i]));

        int anyAbove = 0;

        for (int i = 0; i < n; ++i)
            anyAbove |= peaks[i] > c ? 1 : 0;

        // An envelope at or below the ceiling gives unity gain and follows the peaks above it
        // exactly as 0 would, so such a piece is left as it is.
        if (envelope <= c && anyAbove == 0)
        {
            envelope = 0.0f;
            continue;
        }

        // Instant attack: the envelope jumps to any higher peak, otherwise it decays by
        // releasePerSample a sample. Taken relative to the piece's start it is a running maximum
        // of the peaks raised by the decay they have ahead of them, so the one step that must go
        // sample by sample is a comparison.
        for (int i = 0; i < n; ++i)
            peaks[i] = std::min (peaks[i] * growthFromStart[i], std::numeric_limits<float>::max());

        auto runningMax = envelope * releasePerSample;

        for (int i = 0; i < n; ++i)
        {
            runningMax = std::max (runningMax, peaks[i]);
            gains[i] = runningMax;
        }

        for (int i = 0; i < n; ++i)
            gains[i] *= decayFromStart[i];

        envelope = gains[n - 1] <= c ? 0.0f : gains[n - 1];

        // c / c is exactly 1, so samples outside a reduction pass bit for bit.
        for (int i = 0; i < n; ++i)
            gains[i] = c / std::max (gains[i], c);

        // The clamp only catches the rounding of the gain's last bit.
        for (int ch = 0; ch < numChannels; ++ch)
            if (auto* x = channels[ch])
                for (int i = 0; i < n; ++i)
                    x[start + i] = std::min (std::max (x[start + i] * gains[i], -c), c);
    }
}
