#include "DravexGame/GUI/Common/MovieDialog.h"

#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "TarnBase/General/ConsoleVar.h"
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
constexpr uint32_t kClearWhite = 0x00FFFFFFu;

float MenuFadeTime() {
    TGameConfig* config = GetGameConfig();
    return config ? config->MenuDialogFadeTime : kDefaultMenuFadeTime;
}

bool QuitRequested() {
    TGameConfig* config = GetGameConfig();
    return config && config->QuitRequested;
}

uint32_t BlendColour(uint32_t from, uint32_t to, float progress) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float a = float((from >> shift) & 0xFFu);
        float b = float((to >> shift) & 0xFFu);
        result |= uint32_t((1.0f - progress) * a + progress * b) << shift;
    }
    return result;
}

} // namespace

TMovieDialog::TMovieDialog() = default;

TMovieDialog::~TMovieDialog() {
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

bool TMovieDialog::StartMovie(const char* name) {
    mDescription.MovieFilename = name ? name : "";
    const TString* names[3] = {&mDescription.Soundtrack, &mDescription.Soundtrack2, &mDescription.Soundtrack3};
    for (int i = 0; i < 3; ++i) {
        if (mSoundtracks[i]) SfxManager.Stop(mSoundtracks[i]);
        mSoundtracks[i] = 0;
        if (!names[i]->IsEmpty()) mSoundtracks[i] = SfxManager.Play(TResource::StrToID(names[i]->GetData()));
    }
    mMovieStart = GetRealTimeTimer().GetFrameTimeSeconds();
    if (mDescription.MovieFilename.IsEmpty() || !mDecoder) return false;
    if (!mDecoder->IsInitialised()) mDecoder->Initialise();
    return mDecoder->PlayMovie(mDescription.MovieFilename.GetData());
}

void TMovieDialog::StartFade(uint32_t from, uint32_t to, bool hideWhenDone) {
    mFade = TFade();
    mFade.Active = true;
    mFade.HideWhenDone = hideWhenDone;
    mFade.From = from;
    mFade.To = to;
    mFade.Duration = MenuFadeTime();
    SetBlendColour(TPackColour(from));
}

// Advances the fade by the real-time step (at most 0.05 s a frame); the
// frame after it reaches its end colour it is over, and a fade-out hides
// the dialog then.
void TMovieDialog::StepFade() {
    if (!mFade.Active) return;
    if (mFade.Elapsed >= mFade.Duration) {
        bool hide = mFade.HideWhenDone;
        mFade = TFade();
        if (hide) TDialog::SetHidden(true);
        return;
    }
    float step = GetRealTimeTimer().GetFrameStepSeconds();
    step = step < 0.0f ? 0.0f : (step > 0.05f ? 0.05f : step);
    mFade.Elapsed += step;
    float progress = mFade.Duration > 0.0f ? mFade.Elapsed / mFade.Duration : 1.0f;
    if (progress > 1.0f) progress = 1.0f;
    SetBlendColour(TPackColour(BlendColour(mFade.From, mFade.To, progress)));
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
    mBackground.SetSize(TVector2(mSize.x, mSize.y * height));
    mBackground.SetControlTrans(TVector2(0.0f, (1.0f - height) * mSize.y * 0.5f), true);
}

void TMovieDialog::SetHidden(bool hidden) {
    if (hidden) {
        TDynamicTaskManager* manager = GetTaskManager();
        if (!manager || QuitRequested()) {
            mFade = TFade();
            TDialog::SetHidden(true);
            return;
        }
        if (mDecoder) mDecoder->SetFinished();
        if (mFadeEnabled && !IsHidden())
            StartFade(kOpaqueWhite, kClearWhite, true);
        else {
            mFade = TFade();
            TDialog::SetHidden(true);
        }
        if (!mDescription.Mixer.IsEmpty()) {
            GetGameAudio().RestoreMixerSnapshot(TResource::StrToID(mDescription.Mixer.GetData()));
            StopSoundtracks();
        }
        return;
    }
    const bool wasHidden = IsHidden();
    TDialog::SetHidden(false);
    mFade = TFade(); // a fade-out in progress is abandoned
    if (!QuitRequested() && mFadeEnabled) StartFade(kClearWhite, kOpaqueWhite, false);
    if (mDecoder && mDecoder->IsFinished()) {
        if (TDynamicTaskManager* manager = GetTaskManager()) manager->RestartTask(mDecoder);
        mDecoder->Process();
        ShowCurrentFrame();
    }
    PlaceLetterBox();
    if (wasHidden && !mDescription.Mixer.IsEmpty())
        GetGameAudio().SetMixerOverride(TResource::StrToID(mDescription.Mixer.GetData()));
}

void TMovieDialog::Delete() {
    TDialog::Delete();
    if (!mDescription.Mixer.IsEmpty())
        GetGameAudio().RestoreMixerSnapshot(TResource::StrToID(mDescription.Mixer.GetData()));
    StopSoundtracks();
    mFade = TFade();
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
    }
    StepFade();
    TDialog::Update();
}
