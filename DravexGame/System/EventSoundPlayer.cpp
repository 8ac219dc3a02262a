/*
 * Announces game events with a sound, a music sting and a subtitle. The table read at construction
 * maps hashed event names to sounds; QueueEventSound copies an event's entry into a short queue,
 * and Process plays the front entry. While mTag is set, the front entry is the one playing, and it
 * leaves the queue when its sound ends. One global pointer holds the running player, with a
 * reference of its own.
 */
#include "DravexGame/System/EventSoundPlayer.h"

#include <string>
#include <vector>

#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

namespace {

TEventSoundPlayer* g_Player = nullptr;

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A missing or empty field gives 0, which Process takes as nothing to play.
uint32_t NameID(const std::vector<std::string>& fields, size_t index) {
    if (index >= fields.size() || fields[index].empty()) return 0;
    return TResource::StrToID(fields[index].c_str());
}

} // namespace

TEventSoundPlayer::TEventSoundPlayer() { ReadTable(); }

void TEventSoundPlayer::ReadTable() {
    TAsciiInFilter filter;
    TResourceStorage_I* source = nullptr;
    TFileObj* file = nullptr;
    ResetKeywordLine();
    if (!OpenResourceFile(kFileName, source, file, &filter)) return;
    while (ReadKeywordLine(&filter)) AddTableLine(GetKeywordText());
    CloseResourceFile(source, file, &filter);
}

void TEventSoundPlayer::AddTableLine(const char* line) {
    std::vector<std::string> fields;
    std::string text(line ? line : "");
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // A line "Name, Sound" splits into two fields, and NameID then gives 0 for the absent
        // sting.
        fields.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields[0].empty()) return;
    // A later line for the same event replaces the earlier one.
    mTable[TResource::StrToID(fields[0].c_str())] = {NameID(fields, 1), NameID(fields, 2)};
}

bool TEventSoundPlayer::QueueEventSound(const TGameEvent& event) { return QueueEventSound(event.GetEvent().mID); }

bool TEventSoundPlayer::QueueEventSound(uint32_t eventID) {
    if (int(mQueue.size()) >= kMaxQueued) return false;
    auto found = mTable.find(eventID);
    if (found == mTable.end()) return false;
    // The playing entry is still in the queue, so its event is refused until the sound ends.
    for (const TQueued& queued : mQueue)
        if (queued.mEvent == eventID) return false;
    mQueue.push_back({eventID, found->second.mSound, found->second.mSting});
    return true;
}

void TEventSoundPlayer::Process() {
    TGameAudioSound& sound = GetGameAudioSound();
    if (mTag && !sound.IsStillPlaying(mTag)) {
        mTag = 0;
        ShowSubtitle(0);
        mQueue.pop_front();
    }
    if (mQueue.empty() || mTag) return;
    const TQueued& first = mQueue.front();
    if (first.mSting) GetGameAudio().PlayMusicSting(first.mSting);
    mTag = first.mSound ? sound.Play(first.mSound) : 0;
    TGameConfig* config = GetGameConfig();
    ShowSubtitle(config && config->Subtitles ? first.mSound : 0);
    // With no sound to wait for, the entry goes at once; otherwise it would stay first and its
    // sting would start again at the next call.
    if (!mTag) mQueue.pop_front();
}

TEventSoundPlayer* CreateEventSoundPlayer() {
    if (!GetGameTaskManager()) return nullptr;
    DestroyEventSoundPlayer();
    g_Player = new TEventSoundPlayer;
    g_Player->AddRef();
    return g_Player;
}

void DestroyEventSoundPlayer() {
    if (!g_Player) return;
    // The task is told to finish while our reference still keeps it allocated.
    g_Player->SetFinished();
    g_Player->Release();
    g_Player = nullptr;
}

TEventSoundPlayer* GetRunningEventSoundPlayer() { return g_Player; }
