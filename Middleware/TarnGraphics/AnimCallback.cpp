/*
 * Builds animation event callbacks from their registered type names and fires them as playing
 * animations pass their times. AddAnimEvent creates a callback through the factory, lets it read
 * its parameter line and files it in the event clock kept for that stored animation.
 * FireAnimEvents later compares a control's last event time with its present one and has the clock
 * call the events between them. Callback types must therefore be registered before the events that
 * name them are added.
 */
#include "Middleware/TarnGraphics/AnimCallback.h"

#include "Middleware/TarnGraphics/AnimationModel.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// A function-local static is built on first use, so the player can be set even during the start-up
// of other static objects.
TAnimSoundCallback::TSoundPlayer& SoundPlayer() {
    static TAnimSoundCallback::TSoundPlayer player;
    return player;
}

std::string Trimmed(const char* text) {
    std::string value(text);
    size_t first = value.find_first_not_of(" \t\r\n");
    size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

} // namespace

void TAnimSoundCallback::SetSoundPlayer(TSoundPlayer player) { SoundPlayer() = std::move(player); }

bool TAnimSoundCallback::LoadSubAscii(TAsciiInFilter& filter, unsigned) {
    char line[256] = {0};
    filter.GetLine(line, sizeof(line), '\n', nullptr);
    mSoundName = Trimmed(line);
    // An empty line gives ID 0, which TimeReached takes as no sound.
    mSoundID = mSoundName.empty() ? 0 : TResource::StrToID(mSoundName.c_str());
    mID = THash(mSoundName.c_str());
    return true;
}

bool TAnimSoundCallback::SaveSubAscii(TAsciiOutFilter& filter) {
    filter.SPrintf("%s\n", mSoundName.c_str());
    return true;
}

void TAnimSoundCallback::CloneInternal(const TAnimationCB_I& other) {
    const auto& sound = static_cast<const TAnimSoundCallback&>(other);
    mSoundID = sound.mSoundID;
    mVolume = sound.mVolume;
    mPitch = sound.mPitch;
    mSoundName = sound.mSoundName;
    mID = sound.mID;
}

void TAnimSoundCallback::TimeReached(const TStoredAnimation*, int, TAnimationModel* model) {
    if (mSoundID && SoundPlayer()) SoundPlayer()(mSoundID, mVolume, model);
}

TAnimCallbackFactory& TAnimCallbackFactory::Get() {
    static TAnimCallbackFactory factory;
    return factory;
}

void TAnimCallbackFactory::RegisterCallbackType(const char* name, TCreator creator) {
    // Registering a name again replaces its creator but keeps its first place in the order.
    if (!mCreators.count(name)) mOrder.push_back(name);
    mCreators[name] = std::move(creator);
}

TAnimationCB_I* TAnimCallbackFactory::Create(const char* name) const {
    auto found = mCreators.find(name);
    return found == mCreators.end() ? nullptr : found->second();
}

void TAnimEventClock::AddEvent(float time, std::unique_ptr<TAnimationCB_I> callback) {
    TEvent event{time, std::move(callback)};
    // upper_bound puts an event behind those with the same time, so equal times fire in the order
    // they were added.
    auto at =
        std::upper_bound(mEvents.begin(), mEvents.end(), time, [](float t, const TEvent& e) { return t < e.mTime; });
    mEvents.insert(at, std::move(event));
}

void TAnimEventClock::Advance(float from, float to, const TStoredAnimation* animation, TAnimationModel* model) {
    // A callback must not add events to this animation or forget it, as either would change
    // mEvents during the walk.
    for (TEvent& event : mEvents) {
        // The start is excluded and the end included, so adjoining steps do not fire an event
        // twice. A wrap from 0.8 to 0.2 passes events at 0.9 and 0.1 but not one at 0.5.
        bool passed =
            from <= to ? (event.mTime > from && event.mTime <= to) : (event.mTime > from || event.mTime <= to);
        if (passed) event.mCallback->TimeReached(animation, 0, model);
    }
}

namespace {

std::unordered_map<const TStoredAnimation*, TAnimEventClock>& EventClocks() {
    static std::unordered_map<const TStoredAnimation*, TAnimEventClock> clocks;
    return clocks;
}

} // namespace

bool AddAnimEvent(const TStoredAnimation* animation, float time, const char* typeName, const char* parameters) {
    // The unique_ptr frees the new callback if the animation turns out to be null.
    std::unique_ptr<TAnimationCB_I> callback(TAnimCallbackFactory::Get().Create(typeName));
    if (!animation || !callback) return false;
    std::string line = std::string(parameters) + "\n";
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(line.data()), static_cast<int>(line.size()), 0x2);
    TAsciiInFilter in;
    in.Open(&file);
    callback->LoadSubAscii(in, 0);
    in.CloseLayer();
    EventClocks()[animation].AddEvent(time, std::move(callback));
    return true;
}

size_t CountAnimEvents(const TStoredAnimation* animation) {
    auto found = EventClocks().find(animation);
    return found == EventClocks().end() ? 0 : found->second.GetEventCount();
}

void FireAnimEvents(TAnimationModel* model, TAnimationControl* control, const TStoredAnimation* animation,
                    float localTime) {
    auto clock = EventClocks().find(animation);
    if (clock == EventClocks().end()) return;
    float from = control->mLastEventTime;
    // Stored before the callbacks run, because one of them may stop and delete this control.
    control->mLastEventTime = localTime;
    if (localTime != from) clock->second.Advance(from, localTime, animation, model);
}
void ForgetAnimEvents(const TStoredAnimation* animation) { EventClocks().erase(animation); }
