/*
 * Steers the game's sound: mixers, music, reverb, listener position, ambient sounds and voice-over
 * with subtitles. Open sets up the sound library and the subtitles, Update runs the parts that
 * change over time, and Close takes them down. The screens ask for a mixer through the Set...Mixer
 * methods; mRoomMixer then tells UpdateReverb whether the room in view may replace it, and
 * mOverrideActive keeps Update from doing so while a temporary mixer is in force. Camera questions
 * go through GetCamera, so without an in-game controller they fall back to fixed answers.
 */
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/System/GameAudio.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/System/AmbientSoundscape.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/SubtitleTrack.h"
#include "DravexGame/World/GridPlacement.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Resources/Resource.h"

namespace {

uint32_t ID(const char* name) { return TResource::StrToID(name); }

// Column and row of a position's tile (ties to even); false off the grid.
bool TileOf(const TVector3& position, int& column, int& row) {
    // Tiles are 2 units wide and centred on even coordinates: x = 4.6 gives 2.3 and column 2, and
    // x = 5 gives the tie 2.5 and also column 2.
    column = int(std::nearbyint(position.x * 0.5f));
    row = int(std::nearbyint(position.y * 0.5f));
    TWorldLayout& grid = GetWorldGrid();
    return column >= 0 && column < grid.GetWidth() && row >= 0 && row < grid.GetHeight();
}

int TileIndexOf(const TVector3& position) {
    int column, row;
    return TileOf(position, column, row) ? column + row * GetWorldGrid().GetWidth() : -1;
}

// Where a ray from the camera meets the ground (z = 0).
TVector3 GroundPoint(const TVector3& from, const TVector3& direction) {
    // From a height of 10 with direction.z = -0.5 the ray runs 20 lengths. A level ray does not
    // meet the ground and yields its own start, which also avoids dividing by zero.
    float t = direction.z != 0.0f ? from.z / -direction.z : 0.0f;
    return TVector3(from.x + direction.x * t, from.y + direction.y * t, from.z + direction.z * t);
}

bool IsOutdoorTile(int index) {
    TGridTile* tile = GetWorldGrid().GetTileByIndex(index);
    return tile && (tile->mFlags & TileFlagOutdoor) != 0;
}

// The game camera as the audio sees it: from the in-game GUI controller's
// camera, none without a controller.
struct TAudioCamera {
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TVector3 mViewDirection{0.0f, 0.0f, -1.0f};
    TVector3 mCursorRay{0.0f, 0.0f, -1.0f};
    bool mFollowing = false;
    int mFollowMode = 0;
    TVector3 mFollowedPosition{0.0f, 0.0f, 0.0f};
};

TVector3 Direction(const TVector3& from, const TVector3& to) {
    TVector3 d(to.x - from.x, to.y - from.y, to.z - from.z);
    float length = std::sqrt(d.GetLenSq());
    return length > 0.0f ? TVector3(d.x / length, d.y / length, d.z / length) : TVector3(0.0f, 0.0f, -1.0f);
}

bool GetCamera(TAudioCamera& camera) {
    TGameSession* session = GetGameSession();
    TWorldGuiController* controller = session ? session->GetGuiController() : nullptr;
    // False leaves the camera at its defaults, so callers must choose their own answer for having
    // no view.
    if (!controller) return false;
    TGameCamera& game = GetGameCamera();
    camera.mPosition = game.GetFrom();
    camera.mViewDirection = Direction(game.GetFrom(), game.GetTo());
    // The view direction stands in when the screen has no size or the cursor's ray has no length.
    camera.mCursorRay = camera.mViewDirection;
    const TVector2& screen = TScreen::m_vScreenSize;
    if (screen.x > 0.0f && screen.y > 0.0f) {
        TLine ray =
            game.GetRay(TVector2(controller->mCursorPosition.x / screen.x, controller->mCursorPosition.y / screen.y));
        TVector3 d(ray.mEnd.x - ray.mStart.x, ray.mEnd.y - ray.mStart.y, ray.mEnd.z - ray.mStart.z);
        if (d.GetLenSq() > 0.0f) camera.mCursorRay = Direction(ray.mStart, ray.mEnd);
    }
    TEntity* followed = game.GetFollowedEntity();
    camera.mFollowing = followed != nullptr && game.GetFollowState() != TGameCamera::FollowNone;
    camera.mFollowMode = int(game.GetFollowState());
    if (followed) camera.mFollowedPosition = followed->GetPosition();
    return true;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The listener's follow state, shared by every caller.
TVector3 g_FollowPosition(0.0f, 0.0f, 0.0f);
TVector3 g_FollowTarget(0.0f, 0.0f, 0.0f);
// Weight of the follow position against the caller's own, from 0 to 1, moved a step by each
// UpdateListener call.
float g_FollowBlend = 0.0f;

} // namespace

bool IsInsideWorldGrid(const TVector3& position) {
    int column, row;
    return TileOf(position, column, row);
}

bool IsBeachTile(const TGridTile* tile) {
    return tile && tile->mBuildingBlock && tile->mBuildingBlock->IsKindOf(ET_Beach);
}

bool IsBeachOrOceanTile(const TGridTile* tile) {
    static const uint32_t kOcean = ID("ocean.pat");
    if (IsBeachTile(tile)) return true;
    TPatternSet* set = tile ? tile->GetPatternSet() : nullptr;
    return set && set->GetOwnID() == kOcean;
}

bool IsViewOutdoors() {
    TAudioCamera camera;
    if (!GetCamera(camera)) return true;
    int cursorTile = TileIndexOf(GroundPoint(camera.mPosition, camera.mCursorRay));
    int centreTile = TileIndexOf(GroundPoint(camera.mPosition, camera.mViewDirection));
    int cameraTile = TileIndexOf(camera.mPosition);
    if (cursorTile < 0 || centreTile < 0 || cameraTile <= 0) return true;
    // One tile without the outdoor flag among cursor, view centre and camera is enough to fall
    // through to the debug flag.
    if (IsOutdoorTile(cursorTile) && IsOutdoorTile(centreTile) && IsOutdoorTile(cameraTile)) return true;
    // The debug view that keeps roofs on counts as outdoors.
    return DF_SolidTop;
}

// Gives the camera's height when its view centre lies on beach or ocean, and FLT_MAX elsewhere, so
// that a test for being low over water fails by itself.
float GetCameraHeightOverWater() {
    TAudioCamera camera;
    if (!GetCamera(camera)) return FLT_MAX;
    int index = TileIndexOf(GroundPoint(camera.mPosition, camera.mViewDirection));
    // Ground beyond the grid counts as water.
    if (index < 0) return camera.mPosition.z;
    return IsBeachOrOceanTile(GetWorldGrid().GetTileByIndex(index)) ? camera.mPosition.z : FLT_MAX;
}

TGameAudio& GetGameAudio() {
    static TGameAudio audio;
    return audio;
}

TGameAudio::TGameAudio() = default;
TGameAudio::~TGameAudio() = default;

// The curve lifts quiet settings: 0.0625 gives 0.125. Results above 1 are cut to 1, and zero or
// below is silence.
float TGameAudio::VolumeToLevel(float volume) {
    if (volume <= 0.0f) return 0.0f;
    return std::min(1.0f, std::pow(volume, 0.75f));
}

// Up to 4 tiles give 0, 34 tiles give 30 / 60 = 0.5, and 64 or more give 1.
float TGameAudio::ReverbSize(int tiles) { return Clamp01(float(tiles - 4) * 0.016666668f); }

// Four characters and 3 solid tiles in a room of 20 tiles give (1 + 3) / 20 = 0.2; the cap keeps a
// packed room below 1.
float TGameAudio::RoomOccupancy(int characters, int solidTiles, int tiles) {
    if (tiles <= 0) return 0.0f;
    return std::min(0.95f, (0.25f * float(characters) + float(solidTiles)) / float(tiles));
}

void TGameAudio::Open() {
    mCharacterWorkList.reserve(128);
    TGameConfig* config = GetGameConfig();
    mOutput.mOutputEnabled = config ? config->SoundOn : true;
    GetGameAudioSound().Init(mOutput);
    // The player's pause, unpause and single step pause the sound with the
    // game timer.
    TGameTimer::SetSoundPauseFunction([](bool paused) { GetGameAudioSound().SetPause(paused); });
    // Without a config the sound output is on but the music is off.
    mMusic.SetEnabled(config && config->IMusicOn);
    if (!mSoundscape) mSoundscape = std::make_unique<TAmbientSoundscape>();
    if (config && config->Subtitles) ReloadVoiceoverSubtitles();
    ApplyGroupLevels();
    PumpLoadingScreen();
}

void TGameAudio::Close() {
    mSoundscape.reset();
    mSpeechTag = 0;
    mCurrentTrack = nullptr;
    ClearSubtitleTable();
    mMusic.Close();
    // Unhooked before the sound closes, so a later pause of the timer does not reach a closed
    // library.
    TGameTimer::SetSoundPauseFunction(nullptr);
    GetGameAudioSound().Close();
}

// Sends a level to the library only when it differs from the one sent last, so Update can call
// this each time at little cost. The array order fixes the group numbers: 0 music, 1 effects, 2
// speech.
void TGameAudio::ApplyGroupLevels() {
    struct TGroup {
        float& mLevel;
        float& mLast;
    } groups[3] = {
        {mMusicLevel, mLastMusicLevel}, {mEffectsLevel, mLastEffectsLevel}, {mSpeechLevel, mLastSpeechLevel}};
    for (int group = 0; group < 3; ++group) {
        if (groups[group].mLevel == groups[group].mLast) continue;
        GetGameAudioSound().SetGroupLevel(group, groups[group].mLevel);
        groups[group].mLast = groups[group].mLevel;
    }
}

void TGameAudio::Update() {
    TGameAudioSound& sound = GetGameAudioSound();
    sound.AlterPlaybackSpeed(GetRealTimeTimer().GetRate());
    ApplyGroupLevels();
    if (mSoundscape && IsLevelInPlay()) mSoundscape->Update();
    if (mSpeechTag) {
        if (sound.IsStillPlaying(mSpeechTag)) {
            if (mCurrentTrack) mCurrentTrack->Update(sound.GetPlayTime(mSpeechTag), true);
        } else {
            mSpeechTag = 0;
            mCurrentTrack = nullptr;
            ShowSubtitle(0);
        }
    }
    // A request made during an override was only noted; it is carried out here once the override
    // has gone. This comes before the reverb so that the room's mixer can take over in the same
    // update.
    if (mInGameDefaultPending && !mOverrideActive) SetInGameDefaultMixer();
    // UpdateReverb may set the room's mixer, which would displace the override.
    if (!mOverrideActive) UpdateReverb();
    sound.Poll();
    mMusic.Update();
}

// Fills in the options only; they reach the library through ApplyOutputOptions or the next Open.
// Values other than 1, 2 and 3 give the lowest setting.
void TGameAudio::SetSoundQuality(int quality) {
    switch (quality) {
    case 1:
        mOutput.mSampleRate = 44100;
        mOutput.mMaxBandOutput = 24;
        break;
    case 2:
        mOutput.mSampleRate = 44100;
        mOutput.mMaxBandOutput = 32;
        break;
    case 3:
        mOutput.mSampleRate = 96000;
        mOutput.mMaxBandOutput = 32;
        break;
    default:
        mOutput.mSampleRate = 22050;
        mOutput.mMaxBandOutput = 16;
        break;
    }
}

void TGameAudio::SetSpeakerMode(const std::string& name) {
    static const struct {
        const char* mGiven;
        const char* mMode;
    } kModes[] = {{"0.0", "0.0"},          {"1.0", "Mono"},         {"2.0", "Stereo"},       {"2.1", "Stereo"},
                  {"4.0", "4.0 Quad"},     {"5.1", "5.0 Surround"}, {"5.0", "5.0 Surround"}, {"6.1", "6.1 Surround"},
                  {"6.0", "6.1 Surround"}, {"7.1", "7.1 Dolby"},    {"7.0", "7.1 Dolby"}};
    for (const auto& mode : kModes)
        if (name == mode.mGiven) {
            mOutput.mSpeakerMode = mode.mMode;
            return;
        }
    mOutput.mSpeakerMode = name.c_str();
}

void TGameAudio::ApplyOutputOptions() { GetGameAudioSound().SetOptions(mOutput); }

// The run's report names a mixer when it takes over from another one, not
// each time a screen asks for the one already in force: the room mixers the
// listener sets beneath the in-game one are no change of it.
void TGameAudio::SelectMixer(const char* name) {
    const uint32_t id = ID(name);
    GetGameAudioSound().SetMixer(id);
    if (id == mReportedMixer) return;
    mReportedMixer = id;
    RunReport("Sound: the \"%s\" mixer selected", name);
}

void TGameAudio::SetInGameDefaultMixer() {
    // The override wins; Update asks again once it has ended, so the switch of music waits as
    // well.
    if (mOverrideActive) {
        mInGameDefaultPending = true;
        return;
    }
    SelectMixer("InGameDefault");
    // From here UpdateReverb may replace this mixer with the one for the room in view; the mixers
    // of the other screens switch that off.
    mRoomMixer = true;
    mMusic.PlayInGame();
    mInGameDefaultPending = false;
}

void TGameAudio::SetLoadingMixer() {
    SelectMixer("Loading");
    mRoomMixer = false;
}

void TGameAudio::SetInGameMenuMixer() {
    // While the movie mixer is the last one set, the menu changes neither mixer nor music.
    if (GetGameAudioSound().GetLastSetMixer() == ID("movie")) return;
    SelectMixer("InGameMenu");
    mRoomMixer = false;
    mMusic.PlayMainMenu();
}

void TGameAudio::SetWorldMapMixer() {
    SelectMixer("WorldMap");
    mRoomMixer = false;
    mMusic.PlayWorldMap();
}

void TGameAudio::SetCreditsMixer() {
    SelectMixer("Credits");
    mRoomMixer = false;
    mMusic.PlayCredits();
}

void TGameAudio::SetShutdownMixer() {
    SelectMixer("Shutdown");
    mRoomMixer = false;
}

void TGameAudio::StopMusic() {
    mMusic.SetState(TMusicDirector::StateNone);
    mMusic.StopAllExcept(TMusicDirector::StateNone);
}

void TGameAudio::SetMixerOverride(uint32_t snapshot) {
    TGameAudioSound& sound = GetGameAudioSound();
    if (snapshot != mSavedSnapshot) {
        mSavedSnapshot = sound.GetLastSetMixer();
        sound.SetMixer(snapshot);
    }
    mOverrideActive = true;
}

void TGameAudio::RestoreMixerSnapshot(uint32_t snapshot) {
    TGameAudioSound& sound = GetGameAudioSound();
    if (sound.GetLastSnapshot() == snapshot) {
        sound.SetMixer(mSavedSnapshot);
        mSavedSnapshot = 0;
    }
    mOverrideActive = false;
}

void TGameAudio::PlayMusicSting(uint32_t sectionID) {
    TGameConfig* config = GetGameConfig();
    if (config && config->SuperSecretStingModeOn) mMusic.PlaySting(sectionID);
}

void TGameAudio::ResetAmbientSounds() {
    if (mSoundscape) mSoundscape->ClearEmitters();
}

void TGameAudio::PlaceCoastEmitters() {
    if (mSoundscape) mSoundscape->PlaceCoastEmitters();
}

void TGameAudio::AddTreeEmitter(const TVector3* position, uint32_t descriptionID, float footprint, float height) {
    if (mSoundscape && position) mSoundscape->AddEmitter(*position, descriptionID, footprint, height);
}

// Null off the grid and on a tile that belongs to no room.
TEntRoom* TGameAudio::GetRoomAt(const TVector3& position) const {
    int index = TileIndexOf(position);
    TGridTile* tile = index < 0 ? nullptr : GetWorldGrid().GetTileByIndex(index);
    return tile ? tile->mRoom : nullptr;
}

void TGameAudio::UpdateReverb() {
    TAudioCamera camera;
    if (!GetCamera(camera)) return;
    TEntRoom* room = nullptr;
    if (camera.mFollowing) {
        // A followed entity decides the room even when the view centre is elsewhere. Off the grid
        // it has none, and the outdoor test below decides.
        if (IsInsideWorldGrid(camera.mFollowedPosition)) room = GetRoomAt(camera.mFollowedPosition);
    } else
        room = GetRoomAt(GroundPoint(camera.mPosition, camera.mViewDirection));

    uint32_t a, b, mixer;
    int tiles = 0;
    float occupancy = 0.0f;
    TEntRoomDescription* description = room ? room->GetRoomDescription() : nullptr;
    if (room && description) {
        a = description->mReverbMin;
        b = description->mReverbMax;
        mixer = description->mMixer;
        tiles = int(room->GetTiles().size());
        int solid = 0;
        // A character counts once for every tile whose bucket holds it: a
        // bucket spans several tiles, so a crowd weighs by the floor it
        // stands around.
        std::vector<TEntity*> characters;
        for (TGridTile* tile : room->GetTiles()) {
            if (tile->mFlags & TileFlagSolid) ++solid;
            FindCharactersInBucketAt(tile->mCentre, characters);
        }
        occupancy = RoomOccupancy(int(characters.size()), solid, tiles);
    } else if (IsViewOutdoors()) {
        a = b = ID("Outside");
        mixer = ID("Outside_Base");
    } else {
        a = b = ID("Inside");
        mixer = ID("Inside_Base");
    }

    TGameAudioSound& sound = GetGameAudioSound();
    static const uint32_t kGodView = ID("GodView");
    // If either reverb is absent the previous one stays, though the mixer below can still change.
    if (sound.HasReverb(a) && sound.HasReverb(b)) {
        // An occupancy of 0.5 gives 0.25 for the input modifier and 0.5 for the other.
        sound.SetReverbInputDampingModifier(occupancy * occupancy);
        sound.SetReverbFDNDampingModifier(occupancy);
        TGameConfig* config = GetGameConfig();
        float height = 0.0f;
        // Equal limits would divide by zero, so the height then stays 0. With limits of 10 and 50
        // a camera at 30 gives 0.5.
        if (config && config->GameCamera.MaxHeight != config->GameCamera.MinHeight)
            height = Clamp01((camera.mPosition.z - config->GameCamera.MinHeight) /
                             (config->GameCamera.MaxHeight - config->GameCamera.MinHeight));
        // Without a god-view reverb the blend stays between A and B.
        sound.SetReverb3Way(a, b, sound.HasReverb(kGodView) ? kGodView : b, ReverbSize(tiles), height);
    }
    // Off for the menu and loading screens, whose own mixers must stay in force.
    if (mRoomMixer) sound.SetMixer(mixer);
}

// Moves the listener between the caller's camera position and a point beside the followed entity.
// The blend shifts by 0.1 a call, so a full change takes about ten calls and its speed depends on
// how often this runs.
void TGameAudio::UpdateListener(const TVector3& position, const TVector3& target, const TVector3& up) {
    TAudioCamera camera;
    bool following = GetCamera(camera) && camera.mFollowing && (camera.mFollowMode == 1 || camera.mFollowMode == 2);
    if (following) {
        TVector3 f = camera.mFollowedPosition;
        TVector3 d(f.x - position.x, f.y - position.y, f.z - position.z);
        float length = std::sqrt(d.GetLenSq());
        // A camera exactly on the entity leaves d at zero, so the division is skipped and position
        // and target both fall on the entity.
        if (length > 0.0f) d = TVector3(d.x / length, d.y / length, d.z / length);
        // One unit from the entity towards the camera: for an entity at x = 20 heard from x = 0,
        // the listener goes to 19 and faces 29.
        g_FollowPosition = TVector3(f.x - d.x, f.y - d.y, f.z - d.z);
        g_FollowTarget = TVector3(g_FollowPosition.x + 10.0f * d.x, g_FollowPosition.y + 10.0f * d.y,
                                  g_FollowPosition.z + 10.0f * d.z);
        g_FollowBlend += 0.1f;
    } else {
        // The follow points keep their last values, so the listener glides back from where it was.
        g_FollowBlend -= 0.1f;
    }
    g_FollowBlend = Clamp01(g_FollowBlend);
    float b = g_FollowBlend;
    TVector3 p(position.x + (g_FollowPosition.x - position.x) * b, position.y + (g_FollowPosition.y - position.y) * b,
               position.z + (g_FollowPosition.z - position.z) * b);
    TVector3 t(target.x + (g_FollowTarget.x - target.x) * b, target.y + (g_FollowTarget.y - target.y) * b,
               target.z + (g_FollowTarget.z - target.z) * b);
    GetGameAudioSound().SetListener(p, t, up);
}

// --- Voice-over ---

uint32_t TGameAudio::PlaySpeech(uint32_t category, uint32_t sound) {
    TGameAudioSound& library = GetGameAudioSound();
    if (mSpeechTag && library.IsStillPlaying(mSpeechTag)) library.StartFadeOut(mSpeechTag, 0.0f, 0.0f, true);
    // The cut line's subtitle goes with it: a new line shows its own from
    // its start, and one without subtitles (or that cannot start) none.
    ShowSubtitle(0);
    uint32_t dialogue = ID("Dialogue");
    // Must match the key built in BuildSubtitleTable. XOR ignores order, so the three parts may be
    // combined in any order.
    uint32_t key = dialogue ^ category ^ sound;
    auto found = std::lower_bound(mSubtitles.begin(), mSubtitles.end(), key,
                                  [](const TSubtitleEntry& entry, uint32_t k) { return entry.mKey < k; });
    // The search gives the first key not below the one sought, so equality must still be tested.
    // The pointer is borrowed: the table owns the track.
    mCurrentTrack = (found != mSubtitles.end() && found->mKey == key) ? found->mTrack.get() : nullptr;
    // A line played again shows its subtitles from the start again.
    if (mCurrentTrack) mCurrentTrack->Rewind();
    mSpeechTag = library.Play(dialogue, category, sound);
    if (!mSpeechTag) mCurrentTrack = nullptr;
    return mSpeechTag;
}

// mSpeechTag stays set; Update clears it and the subtitle once the sound has stopped.
void TGameAudio::FadeOutSpeech() { GetGameAudioSound().StartFadeOut(mSpeechTag, 0.0f, 0.0f, true); }

bool TGameAudio::IsSpeechPlaying() const { return mSpeechTag && GetGameAudioSound().IsStillPlaying(mSpeechTag); }

void TGameAudio::ClearSubtitleTable() {
    // The current track points into the table, so it is dropped before the entries are destroyed.
    mCurrentTrack = nullptr;
    mSubtitles.clear();
}

void TGameAudio::ReloadVoiceoverSubtitles() {
    TLibVector<char*> read;
    // A file that cannot be read leaves the present table in use.
    if (!ReadTextLines("subtitles_voiceover.csv", read)) return;
    std::vector<std::string> lines(read.begin(), read.end());
    for (char* line : read) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
    BuildSubtitleTable(lines);
}

// Turns the file's lines into tracks sorted by key. A line at which no track can be read is
// remembered as the header, and the track that follows takes its name from it; of several such
// lines in a row the last counts. A reload during speech drops the playing line's subtitles, since
// the table is cleared first.
void TGameAudio::BuildSubtitleTable(const std::vector<std::string>& lines) {
    ClearSubtitleTable();
    int header = -1;
    int i = 0;
    auto spare = std::make_unique<TSubtitleTrack>();
    while (i < int(lines.size())) {
        int used = spare->Read(lines, i);
        if (used == 0) {
            header = i++;
            continue;
        }
        if (header >= 0) {
            std::vector<std::string> fields = SplitSubtitleFields(lines[size_t(header)]);
            std::string name = fields.empty() ? std::string() : fields[0];
            // A name of fewer than three parts counts its missing parts as empty names.
            std::string parts[3];
            size_t start = 0;
            for (int p = 0; p < 3; ++p) {
                size_t dash = name.find('-', start);
                parts[p] = name.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
                if (dash == std::string::npos) {
                    // After the last dash the search starts at the end, so the remaining parts
                    // come out empty: "A-B" gives "A", "B" and "".
                    start = name.size();
                } else {
                    start = dash + 1;
                }
            }
            uint32_t key = ID(parts[0].c_str()) ^ ID(parts[1].c_str()) ^ ID(parts[2].c_str());
            mSubtitles.push_back({key, std::move(spare)});
            spare = std::make_unique<TSubtitleTrack>();
        }
        i += used;
    }
    // PlaySpeech uses a binary search and needs this order. The stable sort keeps file order among
    // equal keys, so the first of them is the one found.
    std::stable_sort(mSubtitles.begin(), mSubtitles.end(),
                     [](const TSubtitleEntry& x, const TSubtitleEntry& y) { return x.mKey < y.mKey; });
}

namespace {

// Rebuilds the table while the game runs; the command's argument text is ignored.
void ReloadSubtitles(const TCCmd::TText&) { GetGameAudio().ReloadVoiceoverSubtitles(); }

TGameCommand ReloadVoiceoverSubtitlesCommand("ReloadVoiceoverSubtitles",
                                             "Reloads all the subtitles that go with the voiceovers.", ReloadSubtitles);

} // namespace
