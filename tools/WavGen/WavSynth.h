#pragma once
// Synthetic source waves for the game's sounds and for tests: tones, noise
// bursts, chirps, silence and short phrases of notes, mono or stereo, as
// 16-bit PCM written to RIFF WAVE files. Only the standard library is used,
// so the generator builds before everything else.
#include <cstdint>
#include <string>
#include <vector>

namespace wavgen {

// Interleaved 16-bit samples: frame i of channel c at i * channels + c.
struct TWave {
    int mChannels = 1;
    int mRate = 44100;
    std::vector<int16_t> mSamples;

    size_t Frames() const { return mChannels ? mSamples.size() / size_t(mChannels) : 0; }
};

// Every generator takes the amplitude as a fraction of full scale (0..1)
// and fades the first and last few milliseconds in and out so that a sound
// starts and ends without a click.
TWave Tone(double hertz, double seconds, double amplitude = 0.5, int rate = 44100);
TWave Silence(double seconds, int rate = 44100);
// White noise from a fixed seed, with an exponential decay over the burst
// (decay 0: flat).
TWave NoiseBurst(double seconds, double amplitude = 0.5, uint32_t seed = 1, double decay = 0.0, int rate = 44100);
// A sine sweep from one frequency to another, exponential in frequency.
TWave Chirp(double fromHertz, double toHertz, double seconds, double amplitude = 0.5, int rate = 44100);

// One note of a phrase: a MIDI-style note number (69 = 440 Hz; below 0 a
// rest) and its length.
struct TNote {
    int mNote;
    double mSeconds;
};
// Notes one after the other, each with a few harmonics and a short attack
// and decay.
TWave Phrase(const std::vector<TNote>& notes, double amplitude = 0.5, int rate = 44100);

// Mono waves side by side as channels (the longer one decides the length;
// the shorter is padded with silence). Every part must be mono at one rate.
TWave Interleave(const std::vector<TWave>& channels);
// One wave after the other (same channels and rate).
TWave Concat(const std::vector<TWave>& parts);
// The sum of waves of one channel count and rate, clipped to 16 bits.
TWave Mix(const std::vector<TWave>& parts);

// The whole RIFF WAVE file: "fmt " (16 bytes, PCM) and "data".
std::string WavBytes(const TWave& wave);
// Writes WavBytes to the path; false when the file cannot be written.
bool WriteWav(const std::string& path, const TWave& wave);

} // namespace wavgen
