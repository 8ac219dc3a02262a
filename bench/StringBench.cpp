// Hot string operations beside their standard-library equivalents.
#include "TarnBase/General/Strings/StringInt.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <strings.h>

namespace {
using HeapString = TString;
using Fixed256 = TStringInt<TStaticStringAllocationStrategy<256>>;

// The two names differ only in letter case, so a comparison that ignores case has to run to the
// last character.
const char* const kName = "Resources/Textures/Units/Infantry_Rifleman_Diffuse.dds";
const char* const kOtherCase = "RESOURCES/TEXTURES/UNITS/INFANTRY_RIFLEMAN_DIFFUSE.DDS";

// Each repeat is 35 characters, so the needle starts at offset 7000. The filler has an 'n' in
// "unit" and in "Rifleman", but neither is followed by 'e', so a partial match ends at the second
// letter.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "unit=Rifleman speed=4.5 armour=12; ";
    return text + "needle=found";
}

void CompareNoCase_TStringInt(benchmark::State& state) {
    HeapString name(kName);
    for (auto _ : state) benchmark::DoNotOptimize(name.Compare(kOtherCase, false));
}
BENCHMARK(CompareNoCase_TStringInt);

void CompareNoCase_strcasecmp(benchmark::State& state) {
    std::string name(kName);
    for (auto _ : state) {
        const char* text = name.c_str();
        benchmark::DoNotOptimize(text); // keeps the call inside the loop
        benchmark::DoNotOptimize(strcasecmp(text, kOtherCase));
    }
}
BENCHMARK(CompareNoCase_strcasecmp);

void Find_TStringInt(benchmark::State& state) {
    HeapString text(LongText().c_str());
    for (auto _ : state) {
        // Makes the compiler treat the text as used and possibly changed, so the search cannot be
        // moved out of the loop.
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(text.FindSubstring("needle", 0, true));
    }
}
BENCHMARK(Find_TStringInt);

void Find_StdString(benchmark::State& state) {
    std::string text = LongText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(text.find("needle"));
    }
}
BENCHMARK(Find_StdString);

void FindNoCase_TStringInt(benchmark::State& state) {
    HeapString text(LongText().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(text.FindSubstring("NEEDLE", 0, false));
}
BENCHMARK(FindNoCase_TStringInt);

void FindNoCase_StdSearch(benchmark::State& state) {
    std::string text = LongText();
    const std::string pattern = "NEEDLE";
    // The casts are needed because std::tolower is undefined for negative values other than EOF.
    // Both letters are folded at every comparison.
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(std::search(text.begin(), text.end(), pattern.begin(), pattern.end(), same));
}
BENCHMARK(FindNoCase_StdSearch);

// The string lives outside the loop, so each pass formats over the previous result. The output is
// "unit_42_3.25", 12 characters.
template <class String>
void FormatInto(benchmark::State& state) {
    String text;
    for (auto _ : state) {
        text.SPrintf("%s_%d_%.2f", "unit", 42, 3.25);
        benchmark::DoNotOptimize(text.GetData());
    }
}

void Format_TStringIntHeap(benchmark::State& state) { FormatInto<HeapString>(state); }
BENCHMARK(Format_TStringIntHeap);

void Format_TStringIntFixed(benchmark::State& state) { FormatInto<Fixed256>(state); }
BENCHMARK(Format_TStringIntFixed);

void Format_StdString(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        char buffer[64];
        // snprintf returns the length without the terminator. At 12 it is well inside the 64
        // bytes, so n is also the number of characters in the buffer for assign to copy.
        int n = std::snprintf(buffer, sizeof buffer, "%s_%d_%.2f", "unit", 42, 3.25);
        text.assign(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(Format_StdString);
} // namespace
