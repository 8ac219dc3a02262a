#pragma once
// TGameAudioSound: the calls the game's audio code makes of the sound library.
// The game's audio (game audio, event sounds, music, ambience) reaches the
// library only through the sound installed here, so tests can install one
// that records what was asked and scripts the answers. The default one
// forwards to SfxManager.
#include <cstdint>
#include <string>
#include <vector>

#include "TarnBase/Maths/Vector.h"
#include "TarnSound/Managers/SfxManagerConfig.h"

class TGameAudioSound {
public:
    virtual ~TGameAudioSound() = default;

    virtual void Init(const TSfxManagerOutputConfiguration& configuration) = 0;
    virtual void SetOptions(const TSfxManagerOutputConfiguration& configuration) = 0;
    virtual void Close() = 0;
    virtual void Poll() = 0;
    virtual void AlterPlaybackSpeed(float rate) = 0;
    // Pauses or resumes every game sound (the player's pause).
    virtual void SetPause(bool paused) = 0;
    virtual void SetGroupLevel(int group, float level) = 0;

    // Selects a mixer snapshot and records it as the last requested one;
    // returns the one requested before.
    virtual uint32_t SetMixer(uint32_t snapshotID) = 0;
    virtual uint32_t GetLastSetMixer() const = 0;
    // The snapshot the mixer last selected (0 when none).
    virtual uint32_t GetLastSnapshot() const = 0;

    virtual bool HasReverb(uint32_t reverbID) const = 0;
    virtual void SetReverb3Way(uint32_t a, uint32_t b, uint32_t c, float t1, float t2) = 0;
    virtual void SetReverbInputDampingModifier(float x) = 0;
    virtual void SetReverbFDNDampingModifier(float x) = 0;
    virtual void SetListener(const TVector3& position, const TVector3& target, const TVector3& up) = 0;

    virtual uint32_t Play(uint32_t soundID) = 0;
    virtual uint32_t Play(uint32_t classID, uint32_t subclassID, uint32_t categoryID) = 0;
    virtual uint32_t Play(uint32_t soundID, const TVector3& position, float volume, float fadeIn) = 0;
    virtual uint32_t Play(const char* a, const char* b, const char* c, const TVector3& position, float volume,
                          float fadeIn) = 0;
    virtual bool HasProperties(uint32_t soundID) const = 0;
    virtual bool IsStillPlaying(uint32_t tag) const = 0;
    virtual float GetPlayTime(uint32_t tag) = 0;
    virtual void StartFadeOut(uint32_t tag, float seconds, float target, bool stop) = 0;
    virtual void Stop(uint32_t tag) = 0;
    // Moves a playing positioned sound.
    virtual void UpdatePos(uint32_t tag, const TVector3& position) = 0;
    virtual void SetPan(uint32_t tag, float pan) = 0;
    virtual void ChangeStartTime(uint32_t tag, float seconds) = 0;
    virtual void SetVolume(uint32_t tag, float volume) = 0;
    // The sound fades in or out; false for a tag of no sound.
    virtual bool IsFading(uint32_t tag) = 0;
    // The output's test tone that goes round the speakers.
    virtual void StartSpeakerTest() = 0;
    virtual void StopSpeakerTest() = 0;
    // The sound manager's time base, in seconds.
    virtual double GetTimeBase() const = 0;
    virtual int GetSpeakerCount() const = 0;
    // The names of the library's speaker configurations, in their order.
    virtual void ListSpeakerModes(std::vector<std::string>& names) const = 0;
    // The output device's current speaker configuration; false without a
    // device.
    virtual bool GetCurrentSpeakerMode(std::string& name) const = 0;

    // Pushes the default sound world (world 0) / pops it again.
    virtual void PushDefaultWorld() = 0;
    virtual void PopWorld() = 0;
    // The cross (side) vector of world 0's listener.
    virtual TVector3 GetListenerCross() = 0;
};

// The installed sound: the one forwarding to SfxManager unless a test set
// another. Set(null) restores the default.
TGameAudioSound& GetGameAudioSound();
void SetGameAudioSound(TGameAudioSound* sound);
