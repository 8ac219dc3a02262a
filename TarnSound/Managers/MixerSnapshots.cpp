/*
 * Turns the sections of mixer.ini into strip settings and snapshots, starts the fades of a
 * selected snapshot and writes the state back as INI text. Sections are read in file order, and a
 * snapshot takes its strip names and count from the bank as it stands at that moment, so [Strips]
 * has to come before the snapshots. Selection goes by ID and stores the address of an element of
 * mSnapshots in LastSelectedSnapshot, which is static and shared by all mixers. Code that empties
 * or moves that vector must therefore clear or renew the pointer.
 */
#include "TarnSound/Managers/MixerSnapshots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/MixerIniReader.h"

int TMixer::ChannelStrips = 0;
TMixerSnapshot* TMixer::LastSelectedSnapshot = nullptr;

namespace {

// atof; a text that reads as not-a-number ("nan") reads as 0, so that no
// clamp lets it through to the channels.
float ReadFloat(const TString& text) {
    float value = static_cast<float>(std::atof(text));
    return std::isnan(value) ? 0.0f : value;
}

// The upper bound is checked first, then the lower one.
float Clamp(float value, float low, float high) {
    if (value > high) value = high;
    if (value < low) value = low;
    return value;
}

// Joins "music" and "level" to "music_level", the form that CheckSnapshotLine takes apart again.
TString Key(const TString& prefix, const char* field) { return prefix.Plus("_").Plus(field); }

int UsedStrips() { return std::min(TMixer::ChannelStrips, TVirtualChannels::ChannelCount); }
} // namespace

void TMixerSnapshot::ApplySolo() {
    // The first pass resets the gains and lets a later soloed strip overwrite an earlier one. With
    // strips 1 and 4 soloed, soloed ends as 4; the second pass then clears the solo of strip 1 and
    // gives every strip but 4 a gain of 0.
    int soloed = -1;
    for (size_t i = 0; i < mStripSettings.size(); ++i) {
        mStripSettings[i].mSoloGain = 1.0f;
        if (mStripSettings[i].mSolo) soloed = static_cast<int>(i);
    }
    for (size_t i = 0; i < mStripSettings.size(); ++i) {
        TMixerStripSetting& s = mStripSettings[i];
        if (soloed >= 0 && static_cast<int>(i) != soloed) {
            s.mSolo = false;
            s.mSoloGain = 0.0f;
        }
        // Mute wins over solo: a strip that is both muted and soloed stays at 0. mLevel keeps its
        // own value, so the setting can be written back unchanged.
        s.mEffectiveLevel = s.mMute ? 0.0f : s.mLevel * s.mSoloGain;
    }
}

// The fade time comes first, so all parameters of a strip glide together.
void TMixerSnapshot::Apply(TVirtualChannels& channels) const {
    // A snapshot holds as many strips as were in use when it was read; channels beyond that number
    // are left as they are.
    int count = std::min(static_cast<int>(mStripSettings.size()), TVirtualChannels::ChannelCount);
    for (int i = 0; i < count; ++i) {
        const TMixerStripSetting& s = mStripSettings[static_cast<size_t>(i)];
        channels.SetFade(i, s.mFadeTime);
        channels.SetDuckState(i, s.mDuckState);
        channels.SetLevel(i, s.mEffectiveLevel);
        channels.SetFc(i, s.mFreq);
        channels.SetSlope(i, s.mRollOff);
        channels.SetHFRollOff(i, s.mHFRollOff);
        channels.SetFXSendAmount(i, s.mFXSend);
        channels.SetDuck(i, s.mDuck);
        channels.SetSpread(i, s.mSpread);
    }
}

// The selection is static, so constructing a mixer clears it for every mixer.
TMixer::TMixer() : mInitialised(false), mSource(&TMixerIniSource::GetDefault()) { LastSelectedSnapshot = nullptr; }

TMixer::~TMixer() { DropSnapshots(); }

void TMixer::Init() {
    ReadSnapshots();
    mInitialised = true;
}

void TMixer::Close() {
    if (!mInitialised) return;
    DropSnapshots();
    LastSelectedSnapshot = nullptr;
    mInitialised = false;
}

bool TMixer::OwnsLastSelected() const {
    // Only addresses are compared. The pointer is not followed, as it may be null or belong to
    // another mixer's snapshot.
    return std::any_of(mSnapshots.begin(), mSnapshots.end(),
                       [](const TMixerSnapshot& s) { return &s == LastSelectedSnapshot; });
}

// The selection never points at a dropped snapshot.
void TMixer::DropSnapshots() {
    // This has to come before the clear, because ownership is found by looking through the
    // elements.
    if (OwnsLastSelected()) LastSelectedSnapshot = nullptr;
    mSnapshots.clear();
}

// The first match wins, so when two sections have the same name, and with it the same ID, only the
// earlier one can be selected.
TMixerSnapshot* TMixer::FindSnapshot(uint32_t id) const {
    for (const TMixerSnapshot& s : mSnapshots)
        if (s.mID == id) return const_cast<TMixerSnapshot*>(&s);
    return nullptr;
}

// A snapshot that was selected before the file is read again stays selected
// under its ID, so a re-read neither loses the selection nor restarts it.
void TMixer::ReadSnapshots() {
    // The ID is taken before DropSnapshots clears the pointer; 0 stands for no selection of this
    // mixer's own.
    uint32_t selected = OwnsLastSelected() ? LastSelectedSnapshot->mID : 0;
    DropSnapshots();
    if (TIniFile* ini = mSource->Fetch()) {
        TMixerIniReader reader(*ini, mSource->GetPath());
        for (int section = 0; section < reader.GetSectionCount(); ++section) {
            if (reader.GetSectionName(section).Compare("Strips") == 0)
                ReadStrips(reader, section);
            else
                ReadSnapshot(reader, section);
        }
        // The reader still refers to the file's lines, so the release waits until the last section
        // has been read.
        mSource->Release(ini);
    }
    // Shrinking may move the snapshots in memory, so the selection is looked up only afterwards.
    mSnapshots.shrink_to_fit();
    // Only the pointer is renewed. Nothing is applied, so running fades go on, and if the ID is
    // gone from the file the selection becomes null.
    if (selected != 0) LastSelectedSnapshot = FindSnapshot(selected);
}

void TMixer::ReadStrips(TMixerIniReader& reader, int section) {
    TString value;
    reader.GetValue(section, "strip_count", "0", value);
    int count = std::atoi(value);
    // The check gets the count before it is capped, so that its message can name the number in the
    // file.
    reader.CheckStrips(section, count);
    count = std::min(count, TVirtualChannels::ChannelCount);
    // A missing strip_count, or one that is not a number, also reads as 0; the names and settings
    // of the bank then stay as they were.
    if (count == 0) return;
    for (int i = 0; i < count; ++i) {
        TString prefix;
        prefix.SPrintf("strip_%.2d", i);
        reader.GetValue(section, Key(prefix, "name"), "none", value);
        // A strip without a name is called by its number without padding: strip 7 becomes "7", and
        // its snapshot keys start with "7_".
        if (value.Compare("none") == 0) value.SPrintf("%d", i);
        mChannels.SetName(i, value);

        reader.GetValue(section, Key(prefix, "pause"), "none", value);
        mChannels.SetPauseable(i, value.LowerCase().Compare("true") == 0);

        TEnvelopeFollower& follower = mChannels.GetChannel(i).mFollower;
        reader.GetValue(section, Key(prefix, "attacktime"), "0.5", value);
        // The floor keeps zero and negative times away from the follower: "0" becomes 0.1. The
        // release time has the same floor, and the input gain may not fall below 1.
        follower.SetAttackTime(std::max(ReadFloat(value), 0.1f));
        reader.GetValue(section, Key(prefix, "releasetime"), "3.0", value);
        follower.SetReleaseTime(std::max(ReadFloat(value), 0.1f));
        reader.GetValue(section, Key(prefix, "duckamp"), "2.0", value);
        follower.SetInputGain(std::max(ReadFloat(value), 1.0f));

        reader.GetValue(section, Key(prefix, "group"), "0", value);
        mChannels.SetGroup(i, std::max(std::atoi(value), 0));
    }
    // This comes after the loop and sets ChannelStrips, from which UsedStrips tells the following
    // snapshot sections how many strips to read.
    mChannels.SetChannels(count);
}

void TMixer::ReadSnapshot(TMixerIniReader& reader, int section) {
    TMixerSnapshot snapshot;
    snapshot.mName = reader.GetSectionName(section);
    snapshot.mID = TResource::StrToID(snapshot.mName);
    int strips = UsedStrips();
    reader.CheckSnapshot(section, mChannels, strips);
    TString value;
    // Missing keys take the default, and the result is held between 0 and high: a level of "1.5"
    // becomes 1, a fadetime of "45" becomes 30 and one of "-1" becomes 0.
    auto readFloat = [&](const TString& strip, const char* field, const char* defaultValue, float high) {
        reader.GetValue(section, Key(strip, field), defaultValue, value);
        return Clamp(ReadFloat(value), 0.0f, high);
    };
    auto readBool = [&](const TString& strip, const char* field) {
        reader.GetValue(section, Key(strip, field), "false", value);
        // Any other text, a missing key included, counts as false.
        return value.Compare("true") == 0;
    };
    for (int i = 0; i < strips; ++i) {
        TMixerStripSetting s;
        s.mStripName = mChannels.GetName(i);
        s.mStripNameID = TResource::StrToID(s.mStripName);
        const TString& q = s.mStripName;
        s.mLevel = readFloat(q, "level", "1.0", 1.0f);
        s.mMute = readBool(q, "mute");
        s.mSolo = readBool(q, "solo");
        s.mDuckState = readBool(q, "duckstate");
        s.mFreq = readFloat(q, "freq", "1.0", 1.0f);
        s.mRollOff = readFloat(q, "rolloff", "1.0", 1.0f);
        s.mHFRollOff = readFloat(q, "hfrolloff", "1.0", 1.0f);
        s.mFXSend = readFloat(q, "fxsend", "0.0", 1.0f);
        s.mDuck = readFloat(q, "duck", "0.0", 1.0f);
        s.mSpread = readFloat(q, "spread", "0.0", 1.0f);
        s.mFadeTime = readFloat(q, "fadetime", "3.0", 30.0f);
        snapshot.mStripSettings.push_back(std::move(s));
    }
    // Solo depends on all strips together, so it is worked out only once the last one has been
    // added.
    snapshot.ApplySolo();
    mSnapshots.push_back(std::move(snapshot));
}

void TMixer::ApplySnapshot(TMixerSnapshot& snapshot) {
    snapshot.Apply(mChannels);
    // The address stays good only while mSnapshots is neither emptied nor resized.
    LastSelectedSnapshot = &snapshot;
}

void TMixer::SelectSnapshot(const TString& name) {
    if (name.IsEmpty()) return;
    uint32_t id = TResource::StrToID(name);
    // Selecting the current snapshot again does nothing, so repeated calls do not restart its
    // fades. An unknown name leaves both the mix and the selection alone.
    if (LastSelectedSnapshot && LastSelectedSnapshot->mID == id) return;
    if (TMixerSnapshot* snapshot = FindSnapshot(id)) ApplySnapshot(*snapshot);
}

bool TMixer::SelectSnapshot(uint32_t id) {
    // Being selected already counts as success; false means only that no snapshot has this ID.
    if (LastSelectedSnapshot && LastSelectedSnapshot->mID == id) return true;
    TMixerSnapshot* snapshot = FindSnapshot(id);
    if (!snapshot) return false;
    ApplySnapshot(*snapshot);
    return true;
}

// The file is written beside the old one and moved over it only when all of
// it was written, so a failed write leaves the old file as it was.
bool TMixer::WriteSnapshots() {
    TString path = mSource->GetPath();
    // An empty path means that mixer.ini is not a plain file or its place is unknown, so there is
    // nothing to replace.
    if (path.IsEmpty()) return false;
    TString temporary = path.Plus(".tmp");
    TRealFile file;
    if (!file.Open(temporary, TFileObj::FlagWriteable)) return false;
    TAsciiOutFilter out;
    bool written = false;
    if (out.Open(&file)) {
        written = WriteTo(out);
        // The filter writes into the file, so its layer is closed first.
        out.CloseLayer();
    }
    // Close stands on the left so that it runs even after a failed write; the other way round, &&
    // would skip it. A failing close also counts as a failed write.
    written = file.Close() && written;
    if (written && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) return true;
    // Reached when writing, closing or moving failed. The file is closed by now, since Windows
    // would normally refuse to delete one that is still open.
    DeleteFileA(temporary);
    return false;
}

bool TMixer::WriteTo(TAsciiOutFilter& out) {
    out << "TMixer file\n";
    // [Strips] goes out before the snapshots because reading them back needs its names and count.
    out << "[Strips]\n";
    TIniFile::WriteNextIniInt("strip_count", ChannelStrips, out);
    for (int i = 0; i < UsedStrips(); ++i) {
        TString p;
        p.SPrintf("strip_%.2d", i);
        const TEnvelopeFollower& follower = mChannels.GetChannel(i).mFollower;
        TIniFile::WriteNextIniString(Key(p, "name"), mChannels.GetName(i), out);
        TIniFile::WriteNextIniString(Key(p, "pause"), "true", out);
        TIniFile::WriteNextIniFloat(Key(p, "attacktime"), follower.GetAttackTime(), out);
        TIniFile::WriteNextIniFloat(Key(p, "releasetime"), follower.GetReleaseTime(), out);
        TIniFile::WriteNextIniFloat(Key(p, "duckamp"), follower.GetInputGain(), out);
        TIniFile::WriteNextIniInt(Key(p, "group"), mChannels.GetGroup(i), out);
    }
    for (const TMixerSnapshot& snapshot : mSnapshots) {
        TIniFile::WriteNextSectionHeader(snapshot.mName, out);
        for (const TMixerStripSetting& s : snapshot.mStripSettings) {
            const TString& q = s.mStripName;
            // The level written is the strip's own, not the effective one; otherwise a muted strip
            // would come back with level 0 after its mute is removed.
            TIniFile::WriteNextIniFloat(Key(q, "level"), s.mLevel, out);
            TIniFile::WriteNextIniBool(Key(q, "mute"), s.mMute, out);
            TIniFile::WriteNextIniBool(Key(q, "solo"), s.mSolo, out);
            TIniFile::WriteNextIniBool(Key(q, "duckstate"), s.mDuckState, out);
            TIniFile::WriteNextIniFloat(Key(q, "freq"), s.mFreq, out);
            TIniFile::WriteNextIniFloat(Key(q, "rolloff"), s.mRollOff, out);
            TIniFile::WriteNextIniFloat(Key(q, "hfrolloff"), s.mHFRollOff, out);
            TIniFile::WriteNextIniFloat(Key(q, "fxsend"), s.mFXSend, out);
            TIniFile::WriteNextIniFloat(Key(q, "duck"), s.mDuck, out);
            TIniFile::WriteNextIniFloat(Key(q, "spread"), s.mSpread, out);
            TIniFile::WriteNextIniFloat(Key(q, "fadetime"), s.mFadeTime, out);
        }
    }
    // The stream is asked once, after the last line, and WriteSnapshots replaces the old file only
    // if the answer is good.
    return !out.IsBad();
}
