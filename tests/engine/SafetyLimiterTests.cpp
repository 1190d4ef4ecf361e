#include "engine/SafetyLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// What the limiter promises, worked out here rather than asked of it.
const double kCeiling = std::pow (10.0, -0.5 / 20.0);
const double kMinus6dB = std::pow (10.0, -6.0 / 20.0);
const double kPlus12dB = std::pow (10.0, 12.0 / 20.0);

/** The ceiling as the largest float not above it: the loudest sample that may leave. */
float ceilingAsFloat()
{
    auto ceiling = (float) kCeiling;
    return (double) ceiling > kCeiling ? std::nextafter (ceiling, 0.0f) : ceiling;
}

int samplesIn (double milliseconds)
{
    return (int) std::lround (milliseconds * 0.001 * kRate);
}

/** A sine of the given peak, at a frequency of its own for each channel. */
float sine (double peak, int channel, int sample)
{
    const auto hz = 220.0 * (1.0 + 0.37 * channel);
    return (float) (peak * std::sin (2.0 * kPi * hz * sample / kRate + 0.3 * channel));
}

/** Three sines whose sum stays below the ceiling. */
float chord (int channel, int sample)
{
    double sum = 0.0;

    for (const auto hz : {261.63, 329.63, 392.0})
        sum += 0.3 * std::sin (2.0 * kPi * hz * (1.0 + 0.01 * channel) * sample / kRate);

    return (float) sum;
}

using Signal = std::function<float (int channel, int sample)>;

/** The whole signal, channel by channel, and what the limiter made of it. */
struct Rendered
{
    std::vector<std::vector<float>> input, output;
};

/** Feeds the signal through one limiter in blocks of the given size. */
Rendered runThrough (SafetyLimiter& limiter, int channels, int blockSize, int length, const Signal& signal)
{
    Rendered run;
    run.input.assign ((size_t) channels, std::vector<float> ((size_t) length));

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            run.input[(size_t) ch][(size_t) i] = signal (ch, i);

    run.output = run.input;

    for (int start = 0; start < length; start += blockSize)
    {
        std::vector<float*> pointers;

        for (auto& channel : run.output)
            pointers.push_back (channel.data() + start);

        limiter.process (pointers.data(), channels, std::min (blockSize, length - start));
    }

    return run;
}

double peakOver (const std::vector<std::vector<float>>& channels, int from, int to)
{
    double peak = 0.0;

    for (const auto& channel : channels)
        for (int i = from; i < to; ++i)
            peak = std::max (peak, (double) std::abs (channel[(size_t) i]));

    return peak;
}

//==============================================================================
struct LayoutCase
{
    const char* name;
    int channels;
    int blockSize;
};

class SafetyLimiterLayouts : public testing::TestWithParam<LayoutCase>
{
protected:
    SafetyLimiterLayouts() { limiter.prepare (kRate, GetParam().blockSize, GetParam().channels); }

    Rendered render (int length, const Signal& signal)
    {
        return runThrough (limiter, GetParam().channels, GetParam().blockSize, length, signal);
    }

    SafetyLimiter limiter;
};

TEST_P (SafetyLimiterLayouts, PassesSignalsBelowTheCeilingBitForBit)
{
    const std::pair<const char*, Signal> signals[] = {
        {"-6 dBFS sine", [] (int ch, int i) { return sine (kMinus6dB, ch, i); }},
        {"chord", chord},
        {"sine peaking at the ceiling", [] (int ch, int i) { return sine (ceilingAsFloat(), ch, i); }},
    };

    for (const auto& [name, signal] : signals)
    {
        SCOPED_TRACE (name);
        const auto result = render (samplesIn (500.0), signal);

        for (size_t ch = 0; ch < result.input.size(); ++ch)
            for (size_t i = 0; i < result.input[ch].size(); ++i)
                ASSERT_EQ (result.output[ch][i], result.input[ch][i]) << "channel " << ch << " sample " << i;
    }
}

TEST_P (SafetyLimiterLayouts, HoldsTheCeilingThroughALoudBurstAndRecoversWithinTheRelease)
{
    const auto burstStart = samplesIn (100.0);
    const auto burstEnd = samplesIn (200.0);
    const auto length = samplesIn (400.0);

    const auto result = render (length, [&] (int ch, int i)
                                { return sine (i >= burstStart && i < burstEnd ? kPlus12dB : kMinus6dB, ch, i); });

    EXPECT_LE (peakOver (result.output, 0, length), kCeiling) << "no sample ever above the ceiling";

    // The gain falls at once: the first sample over the ceiling comes out at the ceiling.
    int firstOver = burstStart;

    while (peakOver (result.input, firstOver, firstOver + 1) <= kCeiling)
        ++firstOver;

    EXPECT_NEAR (peakOver (result.output, firstOver, firstOver + 1), kCeiling, 1.0e-6);

    // The burst's peaks are held at the ceiling, not pushed below it.
    for (int from = burstStart; from < burstEnd; from += samplesIn (10.0))
        EXPECT_GT (peakOver (result.output, from, from + samplesIn (10.0)), 0.99 * kCeiling) << "from " << from;

    // The gain recovers over the release rather than jumping back: lower just after the burst,
    // exactly unity once the release time has passed.
    EXPECT_LT (peakOver (result.output, burstEnd, burstEnd + samplesIn (2.0)),
               0.9 * peakOver (result.input, burstEnd, burstEnd + samplesIn (2.0)));

    for (size_t ch = 0; ch < result.input.size(); ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            if (i >= burstStart && i < burstEnd + samplesIn (50.0))
                continue;

            ASSERT_EQ (result.output[ch][(size_t) i], result.input[ch][(size_t) i])
                << "channel " << ch << " sample " << i;
        }
    }
}

const LayoutCase kLayouts[] = {
    {"Mono64", 1, 64},       {"Mono4096", 1, 4096}, {"Stereo64", 2, 64},
    {"Stereo4096", 2, 4096}, {"Eight64", 8, 64},    {"Eight4096", 8, 4096},
};

INSTANTIATE_TEST_SUITE_P (Layouts, SafetyLimiterLayouts, testing::ValuesIn (kLayouts),
                          [] (const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

//==============================================================================
TEST (SafetyLimiter, OneGainForAllChannelsKeepsTheirBalance)
{
    SafetyLimiter limiter;
    limiter.prepare (kRate, 512, 2);

    // Loud on the left only: the right is lowered by the same factor.
    const auto result =
        runThrough (limiter, 2, 512, samplesIn (50.0), [] (int ch, int i) { return sine (ch == 0 ? 2.0 : 0.5, 0, i); });

    for (size_t i = 0; i < result.input[0].size(); ++i)
        ASSERT_NEAR (result.output[1][i], 0.25f * result.output[0][i], 1.0e-6f) << "sample " << i;
}

TEST (SafetyLimiter, AddsNoLatency)
{
    SafetyLimiter limiter;
    limiter.prepare (kRate, 64, 1);

    // A single loud click comes out at the ceiling on the very sample it went in.
    const auto result = runThrough (limiter, 1, 64, 64, [] (int, int i) { return i == 10 ? 8.0f : 0.0f; });

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (result.output[0][(size_t) i], i == 10 ? ceilingAsFloat() : 0.0f) << "sample " << i;
}

//==============================================================================
struct NonFiniteCase
{
    const char* name;
    float value;
    bool whileLimiting; // the block before is loud, so a reduction is being released
};

class SafetyLimiterNonFinite : public testing::TestWithParam<NonFiniteCase>
{
};

TEST_P (SafetyLimiterNonFinite, SilencesTheBlockAndTheNextCleanBlockComesOutNormal)
{
    constexpr int kChannels = 2;
    constexpr int kBlock = 256;

    const auto& param = GetParam();
    SafetyLimiter limiter;
    limiter.prepare (kRate, kBlock, kChannels);

    const auto before =
        runThrough (limiter, kChannels, kBlock, kBlock,
                    [&] (int ch, int i) { return sine (param.whileLimiting ? kPlus12dB : kMinus6dB, ch, i); });
    ASSERT_LE (peakOver (before.output, 0, kBlock), kCeiling);

    // One bad sample on the last channel, late in the block, condemns the whole block.
    const auto bad = runThrough (limiter, kChannels, kBlock, kBlock,
                                 [&] (int ch, int i) { return ch == 1 && i == 200 ? param.value : 0.5f; });
    EXPECT_EQ (peakOver (bad.output, 0, kBlock), 0.0);

    // Clean audio afterwards: finite, under the ceiling, and untouched once any release is over.
    const auto after = runThrough (limiter, kChannels, kBlock, samplesIn (100.0),
                                   [] (int ch, int i) { return sine (kMinus6dB, ch, i); });

    for (size_t ch = 0; ch < kChannels; ++ch)
    {
        for (size_t i = 0; i < after.input[ch].size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (after.output[ch][i])) << "channel " << ch << " sample " << i;
            ASSERT_LE (std::abs (after.output[ch][i]), kCeiling);

            if (!param.whileLimiting || (int) i >= samplesIn (50.0))
            {
                ASSERT_EQ (after.output[ch][i], after.input[ch][i]) << "channel " << ch << " sample " << i;
            }
        }
    }
}

const NonFiniteCase kNonFiniteCases[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
    {"PlusInfinity", std::numeric_limits<float>::infinity(), false},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), false},
    {"NaNWhileLimiting", std::numeric_limits<float>::quiet_NaN(), true},
    {"PlusInfinityWhileLimiting", std::numeric_limits<float>::infinity(), true},
    {"MinusInfinityWhileLimiting", -std::numeric_limits<float>::infinity(), true},
};

INSTANTIATE_TEST_SUITE_P (Values, SafetyLimiterNonFinite, testing::ValuesIn (kNonFiniteCases),
                          [] (const testing::TestParamInfo<NonFiniteCase>& info) { return info.param.name; });
} // namespace
