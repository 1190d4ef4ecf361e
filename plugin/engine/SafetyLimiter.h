#pragma once

/** The last stage of every block, hosted plug-in or not: a peak limiter that leaves every
    sample below its ceiling exactly as it is.

    A peak above the ceiling lowers the gain at once to what brings it to the ceiling, so no
    sample ever leaves above it; the gain then recovers over the release time. There is no
    look-ahead (so no latency) and no make-up gain. All channels share one gain, so a peak on
    one channel does not move the stereo image.

    A block holding a NaN or an infinity is silenced whole before it is limited: what a
    plug-in writes around such values is not to be trusted either, and the limiter's own
    state never takes them in, so the next clean block comes out as it went in.
*/
class SafetyLimiter
{
public:
    SafetyLimiter();

    /** Sets the release for the rate; the block size and channel count take no memory, since
        the limiter works on any block it is given in place. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Forgets a gain reduction still being released. */
    void reset();

    float thresholdDb = -0.5f;
    float releaseMs = 50.0f;

private:
    // Limiting works through the block in pieces of this many frames, with their per-frame
    // peaks and gains on the stack.
    static constexpr int kChunk = 64;

    void updateCoefficients (double sampleRate);
    void releaseOver (int numSamples) noexcept;
    void limit (float* const* channels, int numChannels, int numSamples) noexcept;

    float ceiling = 1.0f;
    float releasePerSample = 0.0f; // what the peak envelope is multiplied by each sample
    float decayFromStart[kChunk];  // releasePerSample to the power of the index
    float growthFromStart[kChunk]; // and its inverse

    // The peak envelope: above the ceiling while the gain is reduced, 0 once it is not.
    float envelope = 0.0f;
};
