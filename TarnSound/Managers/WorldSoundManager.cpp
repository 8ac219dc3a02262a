// The world sounds and their schedule.
#include "TarnSound/Managers/WorldSoundManager.h"

#include <cmath>
#include <cstdlib>

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/SubBand/SoundMaths.h"

bool TWorldSoundManager::WSDThreadStarted = false;

// Own flags other than FlagActive survive and FlagHoldsCopies is added, without which Visit runs
// no command: own 0x04 with source 0x06 gives 0x07. The old entries go together with their tags,
// so sounds still held must be stopped first. The source must be another program, since its
// commands are read after this one's are cleared.
void TWorldSoundProgram::CopyFrom(const TWorldSoundProgram& source) {
    mClassID = source.mClassID;
    mSubclassID = source.mSubclassID;
    mCategoryID = source.mCategoryID;
    mUpdateInterval = source.mUpdateInterval;
    mExecutionMode = source.mExecutionMode;
    mFlags = uint8_t((mFlags & ~FlagActive) | (source.mFlags & FlagActive) | FlagHoldsCopies);
    mCommands.clear();
    for (const TWorldSoundCommandEntry& entry : source.mCommands) AddCommand(entry.mCommand);
}

void TWorldSoundProgram::AddCommand(const TWorldSoundCommand& command) {
    TWorldSoundCommandEntry entry;
    entry.mCommand = command;
    mCommands.push_back(entry);
}

TWorldSoundManager::TWorldSoundManager() { WSDThreadStarted = false; }

TWorldSoundManager::~TWorldSoundManager() = default;

void TWorldSoundManager::Close() {
    // Only the sounds are destroyed; the keys stay. FindWorldSound therefore returns null for old
    // identifiers, and StopSound has to test the pointer it finds.
    for (auto& [id, sound] : mByID) sound.reset();
    // The list would otherwise point at the sounds just destroyed.
    mList.clear();
    mCursor = 0;
    mRestart = true;
}

// --- World sounds ---

uint32_t TWorldSoundManager::AddWorldSound(uint32_t classID, uint32_t subclassID, uint32_t categoryID,
                                           const TVector3& position, bool active) {
    auto sound = std::make_unique<TWorldSound>();
    // The program is copied now, so it has to be loaded before the sound is added. Without a match
    // the sound is still listed and gets an identifier, but its IDs stay 0 and it has no commands.
    if (TWorldSoundProgram* program = FindProgram(classID, subclassID, categoryID)) {
        sound->mClassID = classID;
        sound->mSubclassID = subclassID;
        sound->mCategoryID = categoryID;
        sound->mProgram.CopyFrom(*program);
        program->mFlags |= TWorldSoundProgram::FlagUsed;
    }
    sound->mPosition = position;
    sound->mFlags = active ? TWorldSound::FlagActive : 0;
    // Counting up before use makes the first identifier 1, which leaves 0 to mean that StartSound
    // added nothing.
    const uint32_t id = ++mLastID;
    // mList holds a plain pointer while mByID owns the sound. Moving the unique_ptr does not move
    // the object, so the pointer stays valid until the map entry is reset or erased.
    mList.push_back(sound.get());
    mByID[id] = std::move(sound);
    mRestart = true;
    return id;
}

uint32_t TWorldSoundManager::StartSound(uint32_t classID, uint32_t subclassID, uint32_t categoryID,
                                        const TVector3& position, bool active, const TString*) {
    if (!mEnabled) return 0;
    return AddWorldSound(classID, subclassID, categoryID, position, active);
}

namespace {
uint32_t NameID(const TString& name) { return name.IsEmpty() ? 0 : TResource::StrToID(name); }
} // namespace

uint32_t TWorldSoundManager::StartSound(const TString& className, const TString& subclassName,
                                        const TString& categoryName, const TVector3& position, bool active,
                                        const TString* name) {
    return StartSound(NameID(className), NameID(subclassName), NameID(categoryName), position, active, name);
}

TWorldSound* TWorldSoundManager::FindWorldSound(uint32_t id) {
    auto found = mByID.find(id);
    return found == mByID.end() ? nullptr : found->second.get();
}

// Order matters: the commands are stopped while their tags still exist, the pointer leaves mList,
// and only then does erasing the map entry destroy the sound.
void TWorldSoundManager::StopSound(uint32_t id) {
    if (!mEnabled) return;
    auto found = mByID.find(id);
    if (found == mByID.end()) return;
    if (TWorldSound* sound = found->second.get()) {
        StopCommands(*sound);
        for (size_t i = 0; i < mList.size(); ++i)
            if (mList[i] == sound) {
                mList.erase(mList.begin() + std::ptrdiff_t(i));
                // Keeps the cursor on the same next sound after the later ones move down: with the
                // cursor at 5, removing index 2 makes it 4. If the removed sound was itself next,
                // the cursor stays and its successor takes the place.
                if (mCursor > i) --mCursor;
                break;
            }
        if (mCursor >= mList.size()) mCursor = 0;
    }
    mByID.erase(found);
}

// Silences the sounds held now but leaves the world sound listed and active, so its schedule can
// start them again; StopSound removes it for good.
void TWorldSoundManager::StopWorldSound(uint32_t id) {
    if (!mEnabled) return;
    if (TWorldSound* sound = FindWorldSound(id)) StopCommands(*sound);
}

void TWorldSoundManager::StopAllWorldSounds() {
    if (mEnabled) StopListed();
}

void TWorldSoundManager::StopListed() {
    for (TWorldSound* sound : mList) StopCommands(*sound);
}

void TWorldSoundManager::SetWorldSoundPosition(uint32_t id, const TVector3& position) {
    if (!mEnabled) return;
    if (TWorldSound* sound = FindWorldSound(id)) sound->mPosition = position;
}

void TWorldSoundManager::SetWorldSoundActiveState(uint32_t id, bool active) {
    if (!mEnabled) return;
    if (TWorldSound* sound = FindWorldSound(id))
        sound->mFlags =
            uint8_t(active ? (sound->mFlags | TWorldSound::FlagActive) : (sound->mFlags & ~TWorldSound::FlagActive));
}

void TWorldSoundManager::ReloadWorldSoundPrograms() {
    if (!mEnabled) return;
    // Has to come first, because clearing or copying the commands below discards the tags needed
    // to stop their sounds. A world sound whose program is gone ends up with no commands and stays
    // silent.
    StopListed();
    for (TWorldSound* sound : mList) {
        sound->mProgram.mCommands.clear();
        if (TWorldSoundProgram* program = FindProgram(sound->mClassID, sound->mSubclassID, sound->mCategoryID)) {
            sound->mProgram.CopyFrom(*program);
            program->mFlags |= TWorldSoundProgram::FlagUsed;
        }
    }
}

// The first match in load order wins, so a later program with the same three IDs is not reached.
// The pointer leads into mPrograms and must not be kept across a load, which may move or destroy
// the programs.
TWorldSoundProgram* TWorldSoundManager::FindProgram(uint32_t classID, uint32_t subclassID, uint32_t categoryID) {
    for (TWorldSoundProgram& program : mPrograms)
        if (program.mClassID == classID && program.mSubclassID == subclassID && program.mCategoryID == categoryID)
            return &program;
    return nullptr;
}

void TWorldSoundManager::OpenWorldSoundDialog() {
    if (WSDThreadStarted) return;
    mShowSoundModels = true;
    WorldSoundDialogThread(nullptr);
    WSDThreadStarted = true;
}

unsigned long TWorldSoundManager::WorldSoundDialogThread(void*) { return 0; }

// --- Stopping ---

void TWorldSoundManager::FadeOut(TWorldSoundCommandEntry& entry) {
    SfxManager.StartFadeOut(entry.mTag, entry.mCommand.mFadeOutTime, 0.0f, true);
}

void TWorldSoundManager::StopCommand(TWorldSoundCommandEntry& entry) {
    if (!entry.mTag) return;
    if (entry.mCommand.mFlags & TWorldSoundCommand::FlagFadeOutOnStop)
        FadeOut(entry);
    else
        SfxManager.Stop(entry.mTag);
    entry.mTag = 0;
}

void TWorldSoundManager::StopCommands(TWorldSound& sound) {
    for (TWorldSoundCommandEntry& entry : sound.mProgram.mCommands) StopCommand(entry);
}

// --- Schedule ---

void TWorldSoundManager::Poll() {
    if (!mEnabled) return;
    const TTime now = GetGlobalTime().GetTime();
    const float elapsed = (now - mLastPoll).GetFloatSeconds();
    mLastPoll = now;
    if (mList.empty()) return;
    const float period = mPollPeriod > 0.0f ? mPollPeriod : 1.0f;
    // Spreads one pass over the list across the poll period: 30 sounds, a period of 10 and 0.5
    // seconds elapsed give 1.5, rounded up to 2 visits. The count is compared with the list size
    // as a double, so a long pause cannot overflow the int.
    const double count = std::ceil(double(elapsed) * double(mList.size()) / double(period));
    PollXWorldSounds(count > double(mList.size()) ? int(mList.size()) : int(count), false);
}

void TWorldSoundManager::PollXWorldSounds(int count, bool atTimeZero) {
    if (!mEnabled) return;
    TVisit visit;
    visit.mMasterVolume = mMasterVolume;
    visit.mTime = atTimeZero ? 0 : uint32_t(mTime);
    visit.mRain = mRain;
    if (mRestart) {
        mCursor = 0;
        mRestart = false;
    }
    // Negative counts go first, since the cast to size_t would turn them into huge ones. The upper
    // limit keeps a sound from being visited twice in one call.
    if (count < 0) count = 0;
    if (size_t(count) > mList.size()) count = int(mList.size());
    for (int i = 0; i < count; ++i) {
        if (mCursor >= mList.size()) mCursor = 0;
        Visit(*mList[mCursor], visit);
        if (++mCursor >= mList.size()) mCursor = 0;
    }
}

void TWorldSoundManager::Visit(TWorldSound& sound, TVisit& visit) {
    if (!(sound.mFlags & TWorldSound::FlagActive) || visit.mTime < sound.mNextVisit) return;
    visit.mPosition = sound.mPosition;
    TWorldSoundProgram& program = sound.mProgram;
    if ((program.mFlags & TWorldSoundProgram::FlagHoldsCopies) && program.IsActive() && !program.mCommands.empty())
        for (TWorldSoundCommandEntry& entry : program.mCommands) RunCommand(entry, visit);
    // Set even when the program is inactive or empty. A visit at 100 with an interval of 10 makes
    // the sound due again at 110.
    sound.mNextVisit = visit.mTime + uint32_t(program.mUpdateInterval);
}

void TWorldSoundManager::RunCommand(TWorldSoundCommandEntry& entry, const TVisit& visit) {
    TWorldSoundCommand& command = entry.mCommand;
    if (!command.IsActive() || visit.mTime < entry.mNextTime || !(command.mDaysOfTheWeek & visit.mDayBits)) return;
    const uint32_t t = visit.mTime % kSecondsPerDay;
    // Both ends belong to the window, and t is the time within the day: 90000 becomes 3600. The
    // start must not lie after the end; a window from 79200 to 21600 matches no t.
    const bool inWindow = command.mStartTime <= t && t <= command.mEndTime;
    const bool inRain = float(command.mRainMin) <= visit.mRain && visit.mRain <= float(command.mRainMax);
    if (inWindow && inRain) {
        // With a repeat count of 3 the plays happen at counts 0, 1 and 2. After that nothing new
        // starts until the count is reset at the window's end, while a looping sound already held
        // plays on.
        if (command.mRepeatCount != 0 && entry.mPlayCount >= command.mRepeatCount) return;
        if (entry.mTag) FadeOut(entry);
        TVector3 position = visit.mPosition;
        position.x += RandomPMS(command.mPositionVariance[0]) + command.mPositionOffset[0];
        position.y += RandomPMS(command.mPositionVariance[1]) + command.mPositionOffset[1];
        position.z += RandomPMS(command.mPositionVariance[2]) + command.mPositionOffset[2];
        const float level = (float(command.mVolume) - RandomPS(command.mVolumeVariance)) * visit.mMasterVolume;
        entry.mTag = 0;
        if (command.mSoundEffect) {
            entry.mTag = SfxManager.Play(command.mSoundEffect, position, level, command.mFadeInTime, -1, -1, -1);
            // Only a looping sound needs stopping later, so only its tag is kept. A tag of 0 tells
            // the later fades and stops that there is nothing to act on.
            if (!SfxManager.IsLooping(entry.mTag)) entry.mTag = 0;
        }
        ++entry.mPlayCount;
        // A play at 1000 with a wait of 60 and a modifier of 30 allows the next between 1060 and
        // 1089, as the remainder runs from 0 to 29.
        entry.mNextTime = visit.mTime + uint32_t(command.mForcedWaitTime);
        if (command.mForcedWaitTimeModifier != 0)
            entry.mNextTime += uint32_t(std::rand() % command.mForcedWaitTimeModifier);
        return;
    }
    // mLastDay starts at 0, so the first visit outside the window passes this test even before the
    // window opens, and resets the command. After that, visits earlier than mEndTime return here.
    // From mEndTime on the reset runs at each visit that gets this far; repeating it changes
    // nothing, as the tag and count are already 0.
    if (t < command.mEndTime && command.mLastDay == visit.mDayBits) return;
    // The window ends.
    command.mLastDay = visit.mDayBits;
    if (entry.mTag) FadeOut(entry);
    entry.mTag = 0;
    entry.mPlayCount = 0;
}
