/*
 * Plays a repeating movie behind a dialog, with soundtracks, subtitles and a mixer snapshot taken
 * from a description. StartMovie starts the sounds and hands the movie to the decoder; SetHidden
 * stops or restarts the decoder and starts a fade; Update fetches the current frame, steps the
 * subtitles and completes the fades. A hide with a fade therefore takes effect only in a later
 * Update, and the dialog must go on being updated until then. Decoder and fades are tasks of the
 * manager, on which the dialog holds references of its own.
 */
#include "DravexGame/GUI/Common/MovieDialog.h"

#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Runtime/ScheduledTask.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxManager.h"

#include <cctype>
#include <string>

IMPLEMENT_CLASS_ID(TMDFile)
IMPLEMENT_CLASS_DERIVATION_1(TMDFile, TParameters, "DravexGame/GUI/Common/MovieDialog.h")

void TMDFile::RegisterParameters() {
    RegisterParameter("MovieFilename", MovieFilename);
    RegisterParameter("SubtitlesFilename", SubtitlesFilename);
    RegisterParameter("LetterBoxHeight", LetterBoxHeight);
    RegisterParameter("Soundtrack", Soundtrack);
    RegisterParameter("Soundtrack2", Soundtrack2);
    RegisterParameter("Soundtrack3", Soundtrack3);
    RegisterParameter("Mixer", Mixer);
}

TError TMDFile::Load(const char* fileName) {
    Soundtrack = Soundtrack2 = Soundtrack3 = TString();
    // The entries take the members' values, so that what the file leaves
    // out reads back unchanged.
    EnsureParametersRegistered();
    WriteParameters();
    return LoadAscii(fileName);
}

// The suffix test ignores case: "Intro.MD" is loaded as a description, while "intro.bik" becomes
// the movie name itself. In that second case the subtitles, letter box and mixer already in the
// description stay.
TError LoadMovieDescription(TMDFile& description, const char* name) {
    const std::string text = name ? name : "";
    const bool isDescription = text.size() >= 3 && (text[text.size() - 3] == '.') &&
                               std::tolower(static_cast<unsigned char>(text[text.size() - 2])) == 'm' &&
                               std::tolower(static_cast<unsigned char>(text[text.size() - 1])) == 'd';
    if (isDescription) return description.Load(text.c_str());
    description.Soundtrack = description.Soundtrack2 = description.Soundtrack3 = TString();
    description.MovieFilename = text.c_str();
    return TError(kErrOk);
}

// --- TMovieDialog ---

TCVar<bool> BinkDebugText("BinkDebugText", "Show bink debug text", false);

namespace {

constexpr float kDefaultMenuFadeTime = 0.333333f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Has the same colour bytes as the opaque white, so a fade between the two works on the top byte,
// the alpha: halfway it is 0x7F.
constexpr uint32_t kClearWhite = 0x00FFFFFFu;

float MenuFadeTime() {
    TGameConfig* config = GetGameConfig();
    return config ? config->MenuDialogFadeTime : kDefaultMenuFadeTime;
}

// A manager that the task framework schedules runs only while it is active
// (the front end's task rests in game mode); any other runs every frame.
bool Runs(TDynamicTaskManager* manager) {
    if (!manager) return false;
    auto* scheduled = dynamic_cast<TScheduledTask_API*>(manager);
    return !scheduled || !scheduled->GetScheduleList() || scheduled->IsActive();
}

bool QuitRequested() {
    TGameConfig* config = GetGameConfig();
    return config && config->QuitRequested;
}

} // namespace

TMovieDialog::TMovieDialog() = default;

TMovieDialog::~TMovieDialog() {
    // The fades hold a plain pointer to this dialog, so they are detached before anything else is
    // torn down.
    EndFades();
    if (mDebugFont) mDebugFont->ReleaseRef();
    if (mDecoder) {
        mDecoder->SetFinished();
        mDecoder->Release();
    }
}

TDynamicTaskManager* TMovieDialog::GetTaskManager() { return GetFrameworkTaskManager(); }

void TMovieDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    m_DebugText.Initialize(this, controller, TText("m_DebugText"), true);
    TBinkDecoder::SetCreateThreads(false);
    if (TDynamicTaskManager* manager = GetTaskManager()) {
        mDecoder = new TBinkDecoder(*manager);
        mDecoder->Initialise();
        mDecoder->SetRepeat(true);
        mDecoder->SetSoundEnable(false);
        // The dialog's own reference keeps the decoder alive while it is finished, so that
        // SetHidden can restart the same one later.
        mDecoder->AddRef();
        mDecoder->SetFinished(); // nothing plays until the dialog shows
        mDecoder->SetUseBinkTiming(false);
    }
    if (!mDescription.MovieFilename.IsEmpty()) StartMovie(mDescription.MovieFilename.GetData());
    mDebugFont = TFont::ImportFont("FrontEnd_Normal.fnt");
    if (mDebugFont) m_DebugText.SetFont(mDebugFont);
    m_DebugText.SetControlTrans(TVector2(0.0f, 0.0f), true);
    if (mDecoder) m_DebugText.SetCaption(TText(mDecoder->GetDebugText().c_str()));
    m_DebugText.SetSize(TVector2(TScreen::m_vScreenSize.x * 0.5f, TScreen::m_vScreenSize.y * 0.5f));
    m_DebugText.SetHidden(true);
}

void TMovieDialog::StopSoundtracks() {
    for (uint32_t& handle : mSoundtracks) {
        if (handle) SfxManager.Stop(handle);
        handle = 0;
    }
}

// Sounds and subtitles are set up even when there is no movie or decoder; the result speaks only
// of the picture. A new start replaces soundtracks still playing, and the start time taken here is
// the zero point of the subtitles.
bool TMovieDialog::StartMovie(const char* name) {
    mDescription.MovieFilename = name ? name : "";
    const TString* names[3] = {&mDescription.Soundtrack, &mDescription.Soundtrack2, &mDescription.Soundtrack3};
    for (int i = 0; i < 3; ++i) {
        if (mSoundtracks[i]) SfxManager.Stop(mSoundtracks[i]);
        mSoundtracks[i] = 0;
        if (!names[i]->IsEmpty()) mSoundtracks[i] = SfxManager.Play(TResource::StrToID(names[i]->GetData()));
    }
    mMovieStart = GetRealTimeTimer().GetFrameTimeSeconds();
    if (!IsHidden()) ShowSubtitle(0);
    if (!mDescription.SubtitlesFilename.IsEmpty()) {
        TLibVector<char*> read;
        if (ReadTextLines(mDescription.SubtitlesFilename.GetData(), read)) {
            std::vector<std::string> lines(read.begin(), read.end());
            // The lines come from the library allocator and go back to it once copied into
            // strings.
            for (char* line : read) GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
            mSubtitles.Read(lines, 0);
        }
    }
    if (mDescription.MovieFilename.IsEmpty() || !mDecoder) return false;
    if (!mDecoder->IsInitialised()) mDecoder->Initialise();
    return mDecoder->PlayMovie(mDescription.MovieFilename.GetData());
}

// The dialog takes the start colour at once; the manager blends it on.
TFadeTransition* TMovieDialog::StartFade(uint32_t from, uint32_t to) {
    // The manager must not be null; both calls in SetHidden come after a check with Runs. The
    // colours are set before SetControl, which shows the start colour at once, and the added
    // reference lets Update ask IsFinished even after the manager has dropped the fade.
    auto* fade = new TFadeTransition(*GetTaskManager());
    fade->mFadeFrom = TPackColour(from);
    fade->mFadeTo = TPackColour(to);
    fade->mDuration = MenuFadeTime();
    fade->SetControl(this);
    fade->AddRef();
    return fade;
}

void TMovieDialog::EndFades() {
    LetGoOfFade(mFadeIn);
    LetGoOfFade(mFadeOut);
}

void TMovieDialog::ShowCurrentFrame() {
    if (!mDecoder) return;
    mBackground.SetTexture(mDecoder->GetRenderedMovieFrame());
    TRectangle rect = mDecoder->GetFrameUVRect();
    TUVRect uv;
    uv.mLeft = rect.XMin;
    uv.mTop = rect.YMin;
    uv.mRight = rect.XMax;
    uv.mBottom = rect.YMax;
    mBackground.SetUVRect(uv);
}

void TMovieDialog::PlaceLetterBox() {
    const float height = mDescription.LetterBoxHeight;
    mBackground.SetUseHitTestMap(false);
    mBackground.SetRenderState(Sprite2DRenderStateP);
    // The picture keeps the full width and is centred vertically: with a dialog height of 600 and
    // a fraction of 0.75 it is 450 high and starts at 75.
    mBackground.SetSize(TVector2(mSize.x, mSize.y * height));
    mBackground.SetControlTrans(TVector2(0.0f, (1.0f - height) * mSize.y * 0.5f), true);
}

// A dialog without subtitles leaves the subtitle line to the voice-overs.
void TMovieDialog::UpdateSubtitles(bool enabled) {
    if (mSubtitles.GetEntries().empty()) return;
    mSubtitles.Update(GetRealTimeTimer().GetFrameTimeSeconds() - mMovieStart, enabled);
}

void TMovieDialog::SetHidden(bool hidden) {
    UpdateSubtitles(!hidden);
    if (hidden) {
        TDynamicTaskManager* manager = GetTaskManager();
        // A fade on a manager that does not run would never finish and the dialog would stay
        // visible, so it is hidden at once here.
        if (!Runs(manager) || QuitRequested()) {
            EndFades();
            TDialog::SetHidden(true);
            return;
        }
        if (mDecoder) mDecoder->SetFinished();
        const bool fadeOut = mFadeEnabled && !IsHidden();
        // Old fades go before a new one is stored, since StartFade's result overwrites the member
        // and the old reference would be lost.
        EndFades();
        if (fadeOut)
            mFadeOut = StartFade(kOpaqueWhite, kClearWhite);
        else
            TDialog::SetHidden(true);
        if (!mDescription.Mixer.IsEmpty()) {
            GetGameAudio().RestoreMixerSnapshot(TResource::StrToID(mDescription.Mixer.GetData()));
            StopSoundtracks();
        }
        return;
    }
    // Read before the base call changes it: the mixer override below is set only when the dialog
    // was hidden.
    const bool wasHidden = IsHidden();
    TDialog::SetHidden(false);
    // A fade in progress is abandoned; without a fade-in the dialog is then
    // shown untinted rather than left part faded.
    const bool wasFading = IsFading();
    EndFades();
    if (!QuitRequested() && mFadeEnabled && Runs(GetTaskManager()))
        mFadeIn = StartFade(kClearWhite, kOpaqueWhite);
    else if (wasFading)
        SetBlendColour(TPackColour(kOpaqueWhite));
    if (mDecoder && mDecoder->IsFinished()) {
        if (TDynamicTaskManager* manager = GetTaskManager()) manager->RestartTask(mDecoder);
        // Stepped once by hand, so that the background gets its frame now rather than after the
        // manager's next run.
        mDecoder->Process();
        ShowCurrentFrame();
    }
    PlaceLetterBox();
    if (wasHidden && !mDescription.Mixer.IsEmpty())
        GetGameAudio().SetMixerOverride(TResource::StrToID(mDescription.Mixer.GetData()));
}

TControl* TMovieDialog::GetPointOver(TVector2& point) {
    if (IsFadingOut()) return nullptr;
    return TDialog::GetPointOver(point);
}

void TMovieDialog::Delete() {
    TDialog::Delete();
    if (!mDescription.Mixer.IsEmpty())
        GetGameAudio().RestoreMixerSnapshot(TResource::StrToID(mDescription.Mixer.GetData()));
    StopSoundtracks();
    EndFades();
}

void TMovieDialog::Update() {
    if (!IsHidden()) {
        if (BinkDebugText && mDecoder) {
            m_DebugText.SetCaption(TText(mDecoder->GetDebugText().c_str()));
            m_DebugText.SetHidden(false);
        } else {
            m_DebugText.SetHidden(true);
        }
        ShowCurrentFrame();
        UpdateSubtitles(true);
    }
    // A finished fade (also one its manager dropped early) leaves the dialog
    // in its end colour; the dialog really disappears once its fade-out has
    // finished.
    for (TFadeTransition** fade : {&mFadeIn, &mFadeOut})
        if (*fade && (*fade)->IsFinished()) {
            // The colour is read before LetGoOfFade, which may destroy the fade. The real hide
            // goes to the base class, because the dialog's own SetHidden would start another
            // fade-out.
            SetBlendColour((*fade)->mFadeTo);
            if (fade == &mFadeOut) TDialog::SetHidden(true);
            LetGoOfFade(*fade);
        }
    // Last, so that the base class works with the colour and the hidden state settled above.
    TDialog::Update();
}
