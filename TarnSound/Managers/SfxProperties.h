#pragma once
// TSfxProperties: the description of one sound effect, named by class,
// subclass and category: its banks of wave layers and the values that shape
// it at play time (volume and its variance, roll-off radii and curve,
// virtual channel, pan scale, effect send, high-frequency roll-off,
// equaliser levels, flags, instance limit). Records are read from property
// banks (TSfxPropsBank), normalised by VerifyProperties and then kept by the
// sound-effect manager. A record also carries the choice state of its banks
// and the count of its playing instances.
//
// Fields are stored narrow (16-bit floats, bytes, masked small fields), but
// not packed: a packed record would put its bank vector at a misaligned
// address.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Time.h"
#include "TarnSound/Managers/Float16.h"
#include "TarnSound/Managers/SfxLayerBank.h"

class TAsciiInFilter;

class TSfxProperties : public TBaseAllocator {
public:
    enum TFlags : uint8_t {
        FlagLooped = 0x01,  // "IsLooped"
        FlagGUI = 0x02,     // "IsGUI": no distance attenuation
        FlagJuggled = 0x04, // "IsJuggled": layers follow one another
        FlagASR = 0x08,     // "ASR": attack, sustain and release banks
    };
    enum TFalloffMode : uint8_t { FalloffLinear = 0, FalloffLogarithmic = 1 };
    // FindSoundLength selectors beside a layer index.
    enum TLengthQuery : int { LengthLongest = -1, LengthShortest = -2, LengthCurrent = -3 };

    static constexpr int MaxBanks = 16; // the current bank is four bits wide
    static constexpr int EQBandCount = 32;
    static constexpr int OldestVersion = 6;
    static constexpr int NewestVersion = 15;
    static constexpr float NoWaveLength = 3600.0f;

    TSfxProperties();
    TSfxProperties(const TSfxProperties& other) = default;
    TSfxProperties& operator=(const TSfxProperties& other) = default;

    // One record of a bank of that version, then VerifyProperties. Each
    // returns false when the input ended before the record did; the entries
    // read up to there are kept, and the record is not verified.
    bool LoadVersion6(TAsciiInFilter& in) { return Load(in, 6); }
    bool LoadVersion7(TAsciiInFilter& in) { return Load(in, 7); }
    bool LoadVersion8(TAsciiInFilter& in) { return Load(in, 8); }
    bool LoadVersion9(TAsciiInFilter& in) { return Load(in, 9); }
    bool LoadVersion10(TAsciiInFilter& in) { return Load(in, 10); }
    bool LoadVersion11(TAsciiInFilter& in) { return Load(in, 11); }
    bool LoadVersion12(TAsciiInFilter& in) { return Load(in, 12); }
    bool LoadVersion13(TAsciiInFilter& in) { return Load(in, 13); }
    bool LoadVersion14(TAsciiInFilter& in) { return Load(in, 14); }
    bool LoadVersion15(TAsciiInFilter& in) { return Load(in, 15); }
    // The reader of any version from OldestVersion to NewestVersion.
    bool Load(TAsciiInFilter& in, int version);

    void VerifyProperties();

    // --- Length, peak gain and distance ---
    TTime GetSoundLength() const { return TTime::MakeSecondsFromFloat(GetSoundLengthFloat()); }
    float GetSoundLengthFloat() const { return mLength; }
    float FindSoundLength(int which) const;
    unsigned FindSoundPeakGain() const;
    float CalculateLogDistanceFromLevel(float level) const;

    // --- Banks and layers ---
    int GetNumBanks() const { return int(mBanks.size()); }
    TSfxLayerBank* GetBank(int bank) { return (bank >= 0 && bank < GetNumBanks()) ? &mBanks[size_t(bank)] : nullptr; }
    const TSfxLayerBank* GetBank(int bank) const {
        return (bank >= 0 && bank < GetNumBanks()) ? &mBanks[size_t(bank)] : nullptr;
    }
    // False, adding nothing, once the record holds MaxBanks banks.
    bool AddBank(const TSfxLayerBank& bank);
    int GetNumLayers() const;
    TSfxLayerInfo* GetLayer(int layer) { return GetLayer(layer, 0); }
    TSfxLayerInfo* GetLayer(int layer, int bank);
    uint32_t GetFileID() const;
    int DetermineBank();
    int DetermineLayer();
    TSfxLayerInfo* GetNextLayer();
    int GetLastBankPlayed() const { return mCurrentBank; }
    int GetPlayingLayer() const;
    int GetLastLayerPlayed() const { return GetPlayingLayer(); }
    int SelectBank(int n);
    int SelectBank(float fraction);
    int SelectLayer(int n);
    int SelectLayer(float fraction);

    // --- Instances ---
    bool AddInstance();
    void ReleaseInstance() {
        if (mInstanceCount > 0) --mInstanceCount;
    }
    int GetInstanceLimit() const { return mInstanceLimit; }
    int GetInstanceCount() const { return mInstanceCount; }

    // --- Names ---
    uint32_t GetClassID() const { return mClassID; }
    uint32_t GetSubclassID() const { return mSubclassID; }
    uint32_t GetCategoryID() const { return mCategoryID; }
    uint32_t GetFullNameID() const { return mFullNameID; }
    uint32_t GetTripletID() const { return MakeTripletID(mClassID, mSubclassID, mCategoryID); }
    static uint32_t MakeTripletID(uint32_t a, uint32_t b, uint32_t c) { return a + b + c; }
    // Sets the three name identifiers and the full-name identifier.
    void SetNames(const char* className, const char* subclassName, const char* categoryName);

    // --- Play-time values ---
    float GetModeWeight() const { return mModeWeight; }
    int GetBankMode() const { return mBankMode; }
    int GetFalloffMode() const { return mFalloffMode; }
    int GetVirtualChannelIndex() const { return mVirtualChannelIndex; }
    uint32_t GetVirtualChannelID() const { return mVirtualChannelID; }
    bool GetBreakPoint() const { return mBreakPoint; }
    uint8_t GetFlags() const { return mFlags; }
    bool IsLooped() const { return (mFlags & FlagLooped) != 0; }
    bool IsGUI() const { return (mFlags & FlagGUI) != 0; }
    bool IsJuggled() const { return (mFlags & FlagJuggled) != 0; }
    bool IsASR() const { return (mFlags & FlagASR) != 0; }
    float GetMinRadius() const { return mMinRadius; }
    float GetMaxRadius() const { return mMaxRadius; }
    float GetAudibleRadius() const { return mAudibleRadius; }
    float GetVolume() const { return mVolume; }
    float GetVolumeVariance() const { return mVolumeVariance; }
    float GetFXSendLevel() const { return mFXSendLevel; }
    float GetHFRollOff() const { return mHFRollOff; }
    unsigned GetPeakGain() const { return mPeakGain; }
    float GetPanScale() const { return mPanScale; }
    float GetFalloff() const { return mFalloff; }
    const uint8_t* GetEQLevels() const { return mEQLevels; }

    // Setters for records made in code; VerifyProperties normalises them.
    void SetModeWeight(float weight) { mModeWeight = weight; }
    void SetBankMode(int mode) { mBankMode = uint8_t(mode & 7); }
    void SetFalloffMode(int mode) { mFalloffMode = uint8_t(mode & 3); }
    void SetVirtualChannelID(uint32_t id) { mVirtualChannelID = id; }
    void SetBreakPoint(bool on) { mBreakPoint = on; }
    void SetFlag(TFlags flag, bool on) { mFlags = uint8_t(on ? (mFlags | flag) : (mFlags & ~flag)); }
    void SetMinRadius(float radius) { mMinRadius = radius; }
    void SetMaxRadius(float radius) { mMaxRadius = radius; }
    void SetVolume(float volume) { mVolume = volume; }
    void SetVolumeVariance(float variance) { mVolumeVariance = variance; }
    void SetFXSendLevel(float level) { mFXSendLevel = level; }
    void SetHFRollOff(float rollOff) { mHFRollOff = rollOff; }
    void SetPeakGain(int gain) { mPeakGain = uint8_t(gain); }
    void SetPanScale(float scale) { mPanScale = scale; }
    void SetFalloff(float falloff) { mFalloff = falloff; }
    void SetLength(float seconds) { mLength = seconds; }
    void SetInstanceLimit(int limit) { mInstanceLimit = uint8_t(limit); }
    void SetEQLevel(int band, int level) {
        if (band >= 0 && band < EQBandCount) mEQLevels[band] = uint8_t(level);
    }

private:
    // The bank the current-bank field names, or null without banks.
    TSfxLayerBank* CurrentBank() { return GetBank(mCurrentBank); }
    const TSfxLayerBank* CurrentBank() const { return GetBank(mCurrentBank); }

    uint32_t mClassID = 0;
    uint32_t mSubclassID = 0;
    uint32_t mCategoryID = 0;
    uint32_t mFullNameID = 0;
    TFloat16 mModeWeight;
    uint8_t mBankMode = 0;            // 3 bits
    uint8_t mCurrentBank = 0;         // 4 bits
    uint8_t mFalloffMode = 0;         // 2 bits
    uint8_t mVirtualChannelIndex = 0; // 6 bits
    bool mBreakPoint = false;
    uint8_t mFlags = 0;
    TLibVector<TSfxLayerBank> mBanks;
    float mMinRadius = 2.0f;
    float mMaxRadius = 25.0f;
    float mVolume = 1.0f;
    float mVolumeVariance = 0.0f;
    uint32_t mVirtualChannelID = 0;
    float mFXSendLevel = 1.0f;
    float mHFRollOff = 1.0f;
    uint8_t mPeakGain = 255; // 255: not yet known
    float mAudibleRadius = 0.0f;
    TFloat16 mPanScale = 1.0f;
    TFloat16 mFalloff = -1.0f; // -1 means 1.0
    TFloat16 mLength = -1.0f;  // -1: take it from the layers
    uint8_t mInstanceLimit = 0;
    uint8_t mInstanceCount = 0;
    uint8_t mEQLevels[EQBandCount];
};
