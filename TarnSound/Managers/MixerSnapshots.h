#pragma once
// TMixer: the system's virtual-channel bank plus the snapshots of
// "mixer.ini". The [Strips] section names and configures the strips (the
// channels in use); every other section is a TMixerSnapshot, one complete
// setting of all strips. Selecting a snapshot starts fades of every strip
// towards its values, so the whole mix glides from one state to another.
//
// All operations run on the game thread.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnSound/Managers/MixerIniSource.h"
#include "TarnSound/Managers/VirtualChannels.h"

class TMixerIniReader;

struct TMixerStripSetting {

    TString mStripName;
    uint32_t mStripNameID = 0;
    float mLevel = 1.0f;
    float mFreq = 1.0f;
    float mRollOff = 1.0f;
    float mHFRollOff = 1.0f;
    float mFXSend = 0.0f;
    float mDuck = 0.0f;
    float mSpread = 0.0f;
    float mFadeTime = 3.0f; // seconds
    bool mMute = false;
    bool mSolo = false;
    bool mDuckState = false;
    float mSoloGain = 1.0f;       // 0.0 when another strip is soloed
    float mEffectiveLevel = 1.0f; // 0.0 when muted, else level x solo gain
};

class TMixerSnapshot {
public:
    TString mName;
    uint32_t mID = 0;
    TLibVector<TMixerStripSetting> mStripSettings;

    // Only the last soloed strip keeps its solo; the others fall silent.
    // Then the effective levels follow from mute and solo.
    void ApplySolo();
    // Starts the fades of every strip of the bank towards this setting.
    void Apply(TVirtualChannels& channels) const;
};

class TMixer {
public:
    // Strips in use, written by TVirtualChannels::SetChannels.
    static int ChannelStrips;
    // The snapshot applied last, or null.
    static TMixerSnapshot* LastSelectedSnapshot;

    TMixer();
    ~TMixer();
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    void Init();
    void Close();
    void ReadSnapshots();
    // False when the file cannot be written whole.
    bool WriteSnapshots();

    void SelectSnapshot(const TString& name);
    bool SelectSnapshot(uint32_t id);
    bool SnapshotExists(uint32_t id) const { return FindSnapshot(id) != nullptr; }
    uint32_t GetLastSnapshot() const { return LastSelectedSnapshot ? LastSelectedSnapshot->mID : 0; }

    TVirtualChannels& GetVirtualChannels() { return mChannels; }
    const TLibVector<TMixerSnapshot>& GetSnapshots() const { return mSnapshots; }
    bool IsInitialised() const { return mInitialised; }

    // The source must outlive the mixer; null restores the default source.
    void SetSource(TMixerIniSource* source) { mSource = source ? source : &TMixerIniSource::GetDefault(); }

private:
    TMixerSnapshot* FindSnapshot(uint32_t id) const;
    void DropSnapshots();
    bool OwnsLastSelected() const;
    void ApplySnapshot(TMixerSnapshot& snapshot);
    void ReadStrips(TMixerIniReader& reader, int section);
    void ReadSnapshot(TMixerIniReader& reader, int section);
    bool WriteTo(class TAsciiOutFilter& out);

    TLibVector<TMixerSnapshot> mSnapshots;
    bool mInitialised;
    TVirtualChannels mChannels;
    TMixerIniSource* mSource;
};
