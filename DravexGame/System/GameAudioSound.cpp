/*
 * Passes the game audio's calls on to SfxManager through one replaceable object. Calls about
 * reverbs, the listener and speakers first look up the bank, sound world or panner they concern,
 * and the queries answer with a fallback when that object is absent. The forwarding object has
 * static lifetime and is installed from the start, so GetGameAudioSound can hand out a reference
 * before anyone calls SetGameAudioSound. Its only own state is the last requested mixer snapshot,
 * which lets a caller put an earlier one back.
 */
#include "DravexGame/System/GameAudioSound.h"

#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SfxWorld.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/Panner.h"
#include "TarnSound/SubBand/SpeakerArray.h"

namespace {

// Forwards to the sound library's manager. The manager keeps the snapshot
// its mixer selected last; the one the game asked for last is kept here.
class TSfxManagerSound : public TGameAudioSound {
public:
    void Init(const TSfxManagerOutputConfiguration& configuration) override { SfxManager.Init(configuration); }
    void SetOptions(const TSfxManagerOutputConfiguration& configuration) override {
        SfxManager.SetOptions(configuration);
    }
    void Close() override { SfxManager.Close(); }
    void Poll() override { SfxManager.Poll(); }
    void AlterPlaybackSpeed(float rate) override { SfxManager.AlterPlaybackSpeed(rate); }
    void SetPause(bool paused) override { SfxManager.SetPause(paused); }
    void SetGroupLevel(int group, float level) override {
        SfxManager.GetMixer().GetVirtualChannels().SetGroupLevel(group, level);
    }
    uint32_t SetMixer(uint32_t snapshotID) override {
        // The old request is saved before it is overwritten, so a caller can later pass it back to
        // restore it. From a fresh start, SetMixer(5) returns 0 and a following SetMixer(9)
        // returns 5. The record changes whatever the mixer does with the request.
        uint32_t previous = mLastSetMixer;
        mLastSetMixer = snapshotID;
        SfxManager.GetMixer().SelectSnapshot(snapshotID);
        return previous;
    }
    uint32_t GetLastSetMixer() const override { return mLastSetMixer; }
    uint32_t GetLastSnapshot() const override { return SfxManager.GetMixer().GetLastSnapshot(); }
    bool HasReverb(uint32_t reverbID) const override {
        return SfxManager.GetReverbBank().FindReverb(reverbID) != nullptr;
    }
    void SetReverb3Way(uint32_t a, uint32_t b, uint32_t c, float t1, float t2) override {
        // The IDs are turned into the bank's reverbs at each call. An ID the bank does not hold
        // gives null, which a caller can find out beforehand with HasReverb.
        TReverbBank& bank = SfxManager.GetReverbBank();
        SfxManager.SetReverb3Way(bank.FindReverb(a), bank.FindReverb(b), bank.FindReverb(c), t1, t2);
    }
    void SetReverbInputDampingModifier(float x) override { SfxManager.SetReverbInputDampingModifier(x); }
    void SetReverbFDNDampingModifier(float x) override { SfxManager.SetReverbFDNDampingModifier(x); }
    void SetListener(const TVector3& position, const TVector3& target, const TVector3& up) override {
        SfxManager.GetSoundWorlds().SetListener(position, target, up);
    }
    uint32_t Play(uint32_t soundID) override { return SfxManager.Play(soundID); }
    uint32_t Play(uint32_t classID, uint32_t subclassID, uint32_t categoryID) override {
        return SfxManager.Play(classID, subclassID, categoryID);
    }
    uint32_t Play(uint32_t soundID, const TVector3& position, float volume, float fadeIn) override {
        return SfxManager.Play(soundID, position, volume, fadeIn, -1, -1, -1);
    }
    uint32_t Play(const char* a, const char* b, const char* c, const TVector3& position, float volume,
                  float fadeIn) override {
        return SfxManager.Play(a, b, c, position, volume, fadeIn, -1);
    }
    bool HasProperties(uint32_t soundID) const override { return SfxManager.GetBestProperties(soundID) != nullptr; }
    bool IsStillPlaying(uint32_t tag) const override { return SfxManager.IsStillPlaying(tag); }
    float GetPlayTime(uint32_t tag) override { return SfxManager.GetPlayTime(tag); }
    void StartFadeOut(uint32_t tag, float seconds, float target, bool stop) override {
        SfxManager.StartFadeOut(tag, seconds, target, stop);
    }
    void Stop(uint32_t tag) override { SfxManager.Stop(tag); }
    void UpdatePos(uint32_t tag, const TVector3& position) override { SfxManager.UpdatePos(tag, position); }
    void SetPan(uint32_t tag, float pan) override { SfxManager.SetPan(tag, pan); }
    void ChangeStartTime(uint32_t tag, float seconds) override { SfxManager.ChangeStartTime(int(tag), seconds); }
    void SetVolume(uint32_t tag, float volume) override { SfxManager.SetVolume(tag, volume); }
    bool IsFading(uint32_t tag) override {
        // The record is looked up anew at each call, so no pointer to it is held after the sound
        // has ended.
        const TSfxPlayRecord* record = SfxManager.FindSfxFromTag(tag);
        return record && record->IsFading();
    }
    void StartSpeakerTest() override { SfxManager.StartSpeakerTest(); }
    void StopSpeakerTest() override { SfxManager.StopSpeakerTest(); }
    double GetTimeBase() const override { return SfxManager.GetTimeBase().GetDoubleSeconds(); }
    // Stereo until the mixer has a panner with a speaker array.
    int GetSpeakerCount() const override {
        const TSpeakerArray* array = CurrentArray();
        return array ? array->GetSpeakerCount() : 2;
    }
    void ListSpeakerModes(std::vector<std::string>& names) const override {
        // The count is tested before the first panner is taken. Without a panner the list stays as
        // the caller passed it; otherwise the names are appended and earlier entries remain.
        TSubBandPanner* panner = SubBandManager.GetPannerCount() > 0 ? SubBandManager.GetPanners() : nullptr;
        if (!panner) return;
        for (const TSpeakerArray& array : panner->GetSpeakerConfigList()) names.push_back(array.GetName().GetData());
    }
    bool GetCurrentSpeakerMode(std::string& name) const override {
        // Two cases are kept apart: without a device the result is false and name is untouched,
        // while a device with no speaker array yet gives true and an empty name.
        if (!SubBandManager.GetOutputDevice()) return false;
        const TSpeakerArray* array = CurrentArray();
        name = array ? array->GetName().GetData() : "";
        return true;
    }
    // Null selects the default world. Each push needs a matching PopWorld, or the default world
    // stays on top.
    void PushDefaultWorld() override { SfxManager.GetSoundWorlds().Push(nullptr); }
    void PopWorld() override { SfxManager.GetSoundWorlds().Pop(); }
    TVector3 GetListenerCross() override {
        TSfxWorld* world = SfxManager.GetSoundWorlds().GetWorld(0);
        // Without a world 0 the result is the zero vector, which has no direction, so it must not
        // be normalised unchecked.
        return world ? world->GetListener().GetCross() : TVector3(0.0f, 0.0f, 0.0f);
    }

private:
    // Null means either no panner or a panner without an array; callers treat both alike.
    static const TSpeakerArray* CurrentArray() {
        TSubBandPanner* panner = SubBandManager.GetPannerCount() > 0 ? SubBandManager.GetPanners() : nullptr;
        return panner ? panner->GetSpeakerArray() : nullptr;
    }
    uint32_t mLastSetMixer = 0;
};

TSfxManagerSound g_DefaultSound;
TGameAudioSound* g_Sound = &g_DefaultSound;

} // namespace

TGameAudioSound& GetGameAudioSound() { return *g_Sound; }
// Only the pointer is stored: the caller keeps ownership and must install null or another sound
// before destroying this one.
void SetGameAudioSound(TGameAudioSound* sound) { g_Sound = sound ? sound : &g_DefaultSound; }
