// WavGen: writes the synthetic source waves of the game's sounds.
//
//   WavGen tone   <out.wav> <hertz> <seconds> [options]
//   WavGen noise  <out.wav> <seconds> [options]          (a decaying burst)
//   WavGen chirp  <out.wav> <from-hertz> <to-hertz> <seconds> [options]
//   WavGen phrase <out.wav> <note>:<seconds> ... [options] (note -1: a rest)
//   WavGen silence <out.wav> <seconds> [options]
//   WavGen samples <directory>                            (the standard set)
//
// Options: --amp <0..1> (default 0.5), --rate <hertz> (44100), --seed <n>,
// --decay <per second> (noise, default 6), --stereo (the sound in both
// channels), --left / --right (stereo, the sound in one channel only).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/WavGen/WavSynth.h"

using namespace wavgen;

namespace {

struct TOptions {
    double mAmplitude = 0.5;
    int mRate = 44100;
    uint32_t mSeed = 1;
    double mDecay = 6.0;
    enum { Mono, Both, Left, Right } mLayout = Mono;
};

int Usage() {
    std::fprintf(stderr, "usage: WavGen tone|noise|chirp|phrase|silence <out.wav> <arguments> [--amp a] [--rate r] "
                         "[--seed n] [--decay d] [--stereo|--left|--right]\n"
                         "       WavGen samples <directory>\n");
    return 2;
}

TWave Lay(const TWave& mono, const TOptions& options) {
    const TWave quiet = Silence(double(mono.Frames()) / mono.mRate, mono.mRate);
    switch (options.mLayout) {
    case TOptions::Both: return Interleave({mono, mono});
    case TOptions::Left: return Interleave({mono, quiet});
    case TOptions::Right: return Interleave({quiet, mono});
    default: return mono;
    }
}

bool Write(const std::string& path, const TWave& wave) {
    if (WriteWav(path, wave)) return true;
    std::fprintf(stderr, "WavGen: cannot write %s\n", path.c_str());
    return false;
}

// A small set that covers what the sound code meets: tones, a burst, a
// sweep, a phrase, and stereo sounds whose channels differ.
int WriteSamples(const std::string& dir) {
    const std::string at = dir + "/";
    bool ok = Write(at + "tone_440.wav", Tone(440.0, 1.0, 0.5));
    ok = Write(at + "tone_1k.wav", Tone(1000.0, 1.0, 0.5)) && ok;
    ok = Write(at + "noise_burst.wav", NoiseBurst(0.5, 0.6, 7, 8.0)) && ok;
    ok = Write(at + "chirp_up.wav", Chirp(200.0, 8000.0, 1.5, 0.5)) && ok;
    const TWave phrase = Phrase({{60, 0.2}, {64, 0.2}, {67, 0.2}, {72, 0.4}}, 0.5);
    ok = Write(at + "phrase.wav", phrase) && ok;
    ok = Write(at + "phrase_stereo.wav", Interleave({phrase, Phrase({{48, 0.4}, {55, 0.6}}, 0.4)})) && ok;
    ok = Write(at + "click_22k.wav", NoiseBurst(0.05, 0.8, 3, 60.0, 22050)) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string kind = argv[1];
    if (kind == "samples") return WriteSamples(argv[2]);
    const std::string out = argv[2];
    TOptions options;
    std::vector<std::string> args;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--amp" && more)
            options.mAmplitude = std::atof(argv[++i]);
        else if (a == "--rate" && more)
            options.mRate = std::atoi(argv[++i]);
        else if (a == "--seed" && more)
            options.mSeed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--decay" && more)
            options.mDecay = std::atof(argv[++i]);
        else if (a == "--stereo")
            options.mLayout = TOptions::Both;
        else if (a == "--left")
            options.mLayout = TOptions::Left;
        else if (a == "--right")
            options.mLayout = TOptions::Right;
        else if (a.rfind("--", 0) == 0)
            return Usage();
        else
            args.push_back(a);
    }
    if (options.mRate <= 0 || options.mRate > 44100) {
        std::fprintf(stderr, "WavGen: the rate must be 1..44100 Hz\n");
        return 2;
    }
    auto number = [&](size_t i) { return std::atof(args[i].c_str()); };
    TWave wave;
    if (kind == "tone" && args.size() == 2) {
        wave = Tone(number(0), number(1), options.mAmplitude, options.mRate);
    } else if (kind == "noise" && args.size() == 1) {
        wave = NoiseBurst(number(0), options.mAmplitude, options.mSeed, options.mDecay, options.mRate);
    } else if (kind == "chirp" && args.size() == 3) {
        wave = Chirp(number(0), number(1), number(2), options.mAmplitude, options.mRate);
    } else if (kind == "silence" && args.size() == 1) {
        wave = Silence(number(0), options.mRate);
    } else if (kind == "phrase" && !args.empty()) {
        std::vector<TNote> notes;
        for (const std::string& a : args) {
            const size_t colon = a.find(':');
            if (colon == std::string::npos) return Usage();
            notes.push_back(TNote{std::atoi(a.substr(0, colon).c_str()), std::atof(a.c_str() + colon + 1)});
        }
        wave = Phrase(notes, options.mAmplitude, options.mRate);
    } else {
        return Usage();
    }
    return Write(out, Lay(wave, options)) ? 0 : 1;
}
