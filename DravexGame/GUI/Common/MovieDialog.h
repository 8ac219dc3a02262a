#pragma once
// TMDFile: a movie description (".md"), what a front-end screen, a
// cut-scene or an intro movie plays: the movie, its timed subtitles, the
// height of the picture, up to three soundtrack sounds and a mixer snapshot
// that is active while it shows. The file is the parameter-set text form:
// "ClassName=TMDFile", then "key=value" lines.
#include "TarnBase/General/Runtime/Parameters.h"

class TMDFile : public TParameters {
    DECLARE_CLASS_ID(TMDFile)

public:
    TMDFile() = default;

    TString MovieFilename;
    TString SubtitlesFilename;
    float LetterBoxHeight = 1.0f; // fraction of the height the picture covers
    TString Soundtrack;
    TString Soundtrack2;
    TString Soundtrack3;
    TString Mixer;

    // Reads the file (found through the resource manager). The soundtracks
    // are emptied first; every other key the file leaves out keeps its
    // value. 0x10000 when the file cannot be opened or its first line does
    // not name "TMDFile" exactly.
    TError Load(const char* fileName);

protected:
    void RegisterParameters() override;
};

// What a cut scene or a movie window is given to play: a movie description
// (a name ending in ".md", read by Load) or, from the scripts, a movie by its
// own file name, which then becomes the MovieFilename (the soundtracks are
// emptied as by a load).
TError LoadMovieDescription(TMDFile& description, const char* name);

#include "DravexGame/System/SubtitleTrack.h"
#include "TarnGUI/Controls/Dialog.h"

class TBinkDecoder;
class TDynamicTaskManager;
class TFadeTransition;
class TFont;

// TMovieDialog: a dialog whose background plays a movie. Every front-end
// screen, the cut-scene dialog and the in-game movie window build on it.
// Showing the dialog restarts the movie where it stopped and fades the
// dialog in; hiding it stops the movie at once, fades the dialog out and
// hides it for real when the fade ends. While the description names a
// mixer snapshot, that snapshot is active for as long as the dialog shows.
class TMovieDialog : public TDialog {
public:
    TMovieDialog();
    ~TMovieDialog() override;
    TMovieDialog(const TMovieDialog&) = delete;
    TMovieDialog& operator=(const TMovieDialog&) = delete;

    void Update() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetHidden(bool hidden) override;
    void Delete() override;
    // Nothing while fading out: a dialog on its way away takes no clicks.
    TControl* GetPointOver(TVector2& point) override;
    // The manager that runs the decoder: the task framework's own.
    virtual TDynamicTaskManager* GetTaskManager();

    // Plays the movie resource with the description's soundtracks; whether
    // the decoder took it.
    bool StartMovie(const char* name);
    // Off: showing and hiding happen at once (the loading screen, the hint
    // video switch it off for a moment).
    void SetFadeEnabled(bool enabled) { mFadeEnabled = enabled; }
    bool IsFadeEnabled() const { return mFadeEnabled; }
    TMDFile& GetDescription() { return mDescription; }
    TBinkDecoder* GetDecoder() const { return mDecoder; }
    TStatic& GetDebugText() { return m_DebugText; }
    // A hide is waiting for its fade-out to end.
    bool IsFadingOut() const { return mFadeOut != nullptr; }
    // Shown and not on its way away: a player's mouse could reach it.
    bool TakesInput() const { return !IsHidden() && !IsFadingOut(); }
    bool IsFading() const { return mFadeIn || mFadeOut; }
    TFadeTransition* GetFadeIn() const { return mFadeIn; }
    TFadeTransition* GetFadeOut() const { return mFadeOut; }
    uint32_t GetSoundtrackHandle(int index) const { return mSoundtracks[index]; }
    const TSubtitleTrack& GetSubtitleTrack() const { return mSubtitles; }

protected:
    TStatic m_DebugText;

private:
    // The fades run as transitions on the task manager; the dialog keeps a
    // reference to each while it runs, so that it can let go of them (and
    // they of the dialog) whenever it is shown, hidden or destroyed.
    TFadeTransition* StartFade(uint32_t from, uint32_t to);
    void EndFades();
    void StopSoundtracks();
    void ShowCurrentFrame();
    void PlaceLetterBox();
    // The subtitle of the time since the movie started (none when not
    // enabled).
    void UpdateSubtitles(bool enabled);

    TBinkDecoder* mDecoder = nullptr;
    TFont* mDebugFont = nullptr;
    float mMovieStart = 0.0f;
    uint32_t mSoundtracks[3] = {0, 0, 0};
    bool mFadeEnabled = true;
    TMDFile mDescription;
    TSubtitleTrack mSubtitles;
    TFadeTransition* mFadeIn = nullptr;
    // A fade-out hides the dialog when it has finished.
    TFadeTransition* mFadeOut = nullptr;
};
