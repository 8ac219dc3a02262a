#pragma once
// TReverbParameters: one acoustic room, named, described by seven base values
// and carrying the 37-value network block that TFXReverb plays. The block is
// recomputed here whenever the base values change, so the sound thread never
// has to raise numbers to powers.
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TAsciiOutFilter;
class TIniFile;
class TReverbIniReader;

// Every RoomSize read from "reverb.ini" is capped to this, and the engine
// builds its reverb for it, so every set's delays fit the reverb's memories.
constexpr float kMaxReverbRoomSize = 100.0f;

class TReverbParameters {
public:
    static constexpr int BlockSize = 37;
    static constexpr float BlockRate = 44100.0f;

    TReverbParameters();

    // Name, ID and the base values from the section whose header is the INI
    // file's current line (else the first section of that name); the keys
    // are read only for file versions 1 to 3, other versions keep the
    // defaults. Broken values are reported with the file and line.
    void Read(const char* name, TIniFile& ini, int version);
    void Read(const char* name, TReverbIniReader& reader, int header, int version);
    // "[name]" and the seven keys.
    void Write(TAsciiOutFilter& out) const;
    // The seven "<prefix>_<value>" keys of the section at `header`, each with
    // its reading default when missing or broken.
    void ReadGroup(TReverbIniReader& reader, int header, const char* prefix);
    void WriteGroup(TAsciiOutFilter& out, const char* prefix) const;
    // The seven values, one a line; every line after the first starts with
    // `indent` (the caller has placed the first line's own).
    void Describe(TString& text, const char* indent, const char* prefix) const;

    void SetName(const char* name);
    const TString& GetName() const { return mName; }
    uint32_t GetID() const { return mID; }
    void SetDefaults();
    // The block from the current base values, after an editor changed them.
    void Recompute();
    const float* GetBlock() const { return mBlock; }

    TString mName;
    uint32_t mID;
    float mRoomSize;
    float mReverbTime;
    float mInputDamping;
    float mFDNDamping;
    float mSpread;
    float mEarlyLevel;
    float mTailLevel;

private:
    float mBlock[BlockSize];
};

// The network block of the seven values at the rate.
void ComputeReverbBlock(float roomSize, float reverbTime, float inputDamping, float fdnDamping, float spread,
                        float earlyLevel, float tailLevel, float rate, float* block);
// Delay-line samples of a room of that many metres at the rate (340 m/s).
float ReverbRoomSamples(float rate, float roomSize);
