/*
 * Builds 16-bit PCM waves in memory and turns them into RIFF WAVE bytes. Tones, noise, chirps and
 * sounded notes all pass through Generate, which samples a function of time frame by frame, fades
 * the ends and rounds to 16 bits. Phrase makes one wave per note and joins them with Concat, while
 * Interleave and Mix combine finished waves. No state outlives a call, so equal arguments give
 * equal waves within one build.
 */
#include "tools/WavGen/WavSynth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace wavgen {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFadeSeconds = 0.005;

// Clamps before the cast, because converting an out-of-range double to int16_t is undefined. An
// input of 0.5 gives 16383.5, which rounds to 16384.
int16_t ToSample(double value) {
    const double scaled = std::lround(value * 32767.0);
    return int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

size_t FrameCount(double seconds, int rate) { return seconds > 0 ? size_t(std::lround(seconds * rate)) : 0; }

// Fills a mono wave from a function of time, with the click-free fades.
template <class TFunction>
TWave Generate(double seconds, int rate, TFunction value) {
    TWave wave;
    wave.mRate = rate;
    const size_t frames = FrameCount(seconds, rate);
    // At 44100 Hz the fade spans 220.5 frames. A wave shorter than two fades gets half its length
    // for each, so 100 frames fade in over 50 and out over 50.
    const double fade = std::min(kFadeSeconds * rate, frames / 2.0);
    wave.mSamples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        double gain = 1.0;
        if (fade > 0 && i < fade) gain = i / fade;
        if (fade > 0 && frames - 1 - i < fade) gain = std::min(gain, (frames - 1 - i) / fade);
        // The function is called once per frame in rising order; NoiseBurst relies on this, since
        // each call draws the next random number.
        wave.mSamples[i] = ToSample(gain * value(i, double(i) / rate));
    }
    return wave;
}

// RIFF numbers are little-endian whatever the host, so the low byte goes first: 0x1234 becomes 34
// 12.
void PutU16(std::string& out, uint32_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8 & 0xFF));
}
void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

} // namespace

TWave Tone(double hertz, double seconds, double amplitude, int rate) {
    return Generate(seconds, rate, [&](size_t, double t) { return amplitude * std::sin(kTwoPi * hertz * t); });
}

TWave Silence(double seconds, int rate) {
    TWave wave;
    wave.mRate = rate;
    wave.mSamples.assign(FrameCount(seconds, rate), 0);
    return wave;
}

TWave NoiseBurst(double seconds, double amplitude, uint32_t seed, double decay, int rate) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    return Generate(seconds, rate,
                    [&](size_t, double t) { return amplitude * std::exp(-decay * t) * uniform(random); });
}

TWave Chirp(double fromHertz, double toHertz, double seconds, double amplitude, int rate) {
    // Phase of an exponential sweep: f(t) = f0 k^(t/T), phase = 2 pi f0 T (k^(t/T) - 1) / ln k.
    const double ratio = toHertz / fromHertz;
    const double logRatio = std::log(ratio);
    return Generate(seconds, rate, [&](size_t, double t) {
        // Equal frequencies make the logarithm zero and the sweep formula 0/0, so they take the
        // plain sine phase. From 200 to 8000 Hz the ratio is 40, and halfway through the pitch is
        // 200 * sqrt(40), about 1265 Hz.
        const double phase = std::fabs(logRatio) < 1e-9
                                 ? kTwoPi * fromHertz * t
                                 : kTwoPi * fromHertz * seconds * (std::pow(ratio, t / seconds) - 1.0) / logRatio;
        return amplitude * std::sin(phase);
    });
}

TWave Phrase(const std::vector<TNote>& notes, double amplitude, int rate) {
    std::vector<TWave> parts;
    for (const TNote& note : notes) {
        if (note.mNote < 0) {
            parts.push_back(Silence(note.mSeconds, rate));
            continue;
        }
        // Twelve notes double the pitch: note 60 is nine below 69, giving about 261.6 Hz.
        const double hertz = 440.0 * std::pow(2.0, (note.mNote - 69) / 12.0);
        parts.push_back(Generate(note.mSeconds, rate, [&](size_t, double t) {
            const double envelope = std::min(1.0, t / 0.01) * std::exp(-3.0 * t);
            double sum = 0.0;
            for (int h = 1; h <= 4; ++h) sum += std::sin(kTwoPi * hertz * h * t) / (h * h);
            // The harmonic weights 1, 1/4, 1/9 and 1/16 add up to about 1.42; times 0.7 that stays
            // just under 1, so a note cannot exceed the amplitude.
            return amplitude * 0.7 * envelope * sum;
        }));
    }
    return Concat(parts);
}

TWave Interleave(const std::vector<TWave>& channels) {
    TWave wave;
    wave.mChannels = int(channels.size());
    if (channels.empty()) return wave;
    wave.mRate = channels[0].mRate;
    size_t frames = 0;
    for (const TWave& c : channels) frames = std::max(frames, c.mSamples.size());
    wave.mSamples.assign(frames * channels.size(), 0);
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = 0; i < channels[c].mSamples.size(); ++i)
            wave.mSamples[i * channels.size() + c] = channels[c].mSamples[i];
    return wave;
}

TWave Concat(const std::vector<TWave>& parts) {
    TWave wave;
    if (parts.empty()) return wave;
    wave.mChannels = parts[0].mChannels;
    wave.mRate = parts[0].mRate;
    for (const TWave& part : parts)
        wave.mSamples.insert(wave.mSamples.end(), part.mSamples.begin(), part.mSamples.end());
    return wave;
}

TWave Mix(const std::vector<TWave>& parts) {
    TWave wave;
    if (parts.empty()) return wave;
    wave.mChannels = parts[0].mChannels;
    wave.mRate = parts[0].mRate;
    size_t length = 0;
    for (const TWave& part : parts) length = std::max(length, part.mSamples.size());
    // Sums in 32 bits and clips only at the end, so the order of parts doesn't matter: 30000 +
    // 10000 - 20000 gives 20000, not a value clipped midway.
    std::vector<int32_t> sum(length, 0);
    for (const TWave& part : parts)
        for (size_t i = 0; i < part.mSamples.size(); ++i) sum[i] += part.mSamples[i];
    wave.mSamples.resize(length);
    for (size_t i = 0; i < length; ++i) wave.mSamples[i] = int16_t(std::clamp(sum[i], -32768, 32767));
    return wave;
}

std::string WavBytes(const TWave& wave) {
    const uint32_t dataBytes = uint32_t(wave.mSamples.size() * 2);
    const uint32_t blockAlign = uint32_t(wave.mChannels) * 2;
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. One mono second at 44100 Hz has 88200 data bytes, so 88236 is
    // stored.
    PutU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, uint32_t(wave.mChannels));
    PutU32(out, uint32_t(wave.mRate));
    PutU32(out, uint32_t(wave.mRate) * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    for (int16_t sample : wave.mSamples) PutU16(out, uint16_t(sample));
    return out;
}

bool WriteWav(const std::string& path, const TWave& wave) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const std::string bytes = WavBytes(wave);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace wavgen
