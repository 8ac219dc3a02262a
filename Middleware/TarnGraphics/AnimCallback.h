#pragma once
// Animation event callbacks: an animation carries named events at given
// times; for each event the renderer builds a callback object from the
// creator registered under the event's type name, lets it read the event's
// parameter line and calls TimeReached when a playing animation passes the
// event's time (TAnimEventClock below does that here).
//
// TAnimSoundCallback is the renderer's own sound event: its parameter line
// is a sound name, and it plays through the sound player the program sets
// (none by default: silent).
#include "TarnBase/Maths/Hash.h"
#include "TarnBase/Maths/Vector.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TAnimationControl;
class TAnimationModel;
class TAsciiInFilter;
class TAsciiOutFilter;
class TStoredAnimation;

class TAnimationCB_I {
public:
    virtual ~TAnimationCB_I() = default;
    virtual bool LoadSubAscii(TAsciiInFilter& filter, unsigned flags) = 0;
    virtual bool SaveSubAscii(TAsciiOutFilter& filter) = 0;
    // Copies the parameters of another callback of the same type.
    void CloneFrom(const TAnimationCB_I& other) { CloneInternal(other); }
    virtual void CloneInternal(const TAnimationCB_I& other) = 0;
    virtual void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) = 0;
    virtual const char* GetTypeName() const = 0;
    virtual THash GetUniqueID() const = 0;
};

class TAnimSoundCallback : public TAnimationCB_I {
public:
    // Told the sound and the volume of each sound event that plays.
    using TSoundPlayer = std::function<void(uint32_t soundID, float volume, TAnimationModel* model)>;
    static void SetSoundPlayer(TSoundPlayer player);

    TAnimSoundCallback(uint32_t soundID, float volume, float pitch)
        : mSoundID(soundID), mVolume(volume), mPitch(pitch) {}
    // One line: the sound name.
    bool LoadSubAscii(TAsciiInFilter& filter, unsigned flags) override;
    bool SaveSubAscii(TAsciiOutFilter& filter) override;
    void CloneInternal(const TAnimationCB_I& other) override;
    void TimeReached(const TStoredAnimation* animation, int value, TAnimationModel* model) override;
    const char* GetTypeName() const override { return "Sound"; }
    THash GetUniqueID() const override { return mID; }
    uint32_t GetSoundID() const { return mSoundID; }

protected:
    uint32_t mSoundID;
    float mVolume;
    float mPitch;
    std::string mSoundName;
    THash mID{0u};
};

class TAnimCallbackFactory {
public:
    using TCreator = std::function<TAnimationCB_I*()>;
    static TAnimCallbackFactory& Get();
    void RegisterCallbackType(const char* name, TCreator creator);
    // A new callback of the type, or null for a name never registered.
    TAnimationCB_I* Create(const char* name) const;
    bool IsRegistered(const char* name) const { return mCreators.count(name) != 0; }
    // The registered names, in registration order.
    const std::vector<std::string>& GetTypeNames() const { return mOrder; }

private:
    std::map<std::string, TCreator> mCreators;
    std::vector<std::string> mOrder;
};

// The events of one animation: each fires once whenever a playing clock
// passes its time (from before it to at or after it).
class TAnimEventClock {
public:
    void AddEvent(float time, std::unique_ptr<TAnimationCB_I> callback);
    // Fires the events in (from, to], in time order; a wrap (to < from)
    // fires those after from and those up to to.
    void Advance(float from, float to, const TStoredAnimation* animation, TAnimationModel* model);
    size_t GetEventCount() const { return mEvents.size(); }

private:
    struct TEvent {
        float mTime;
        std::unique_ptr<TAnimationCB_I> mCallback;
    };
    std::vector<TEvent> mEvents;
};

// The events of the stored animations. A model file line
// "AnimEvent=<animation>,<seconds>,<type name>,<parameter line>" adds one
// (a type never registered is ignored); each model's Process fires those its
// playing controls passed since the last call.
bool AddAnimEvent(const TStoredAnimation* animation, float time, const char* typeName, const char* parameters);
size_t CountAnimEvents(const TStoredAnimation* animation);
void FireAnimEvents(TAnimationModel* model, TAnimationControl* control, const TStoredAnimation* animation,
                    float localTime);
void ForgetAnimEvents(const TStoredAnimation* animation);
