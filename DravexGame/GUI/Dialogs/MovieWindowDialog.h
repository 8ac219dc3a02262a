#pragma once
// TMovieWindowDialog: a small window inside the game screen that plays one
// movie description once. It is a transient dialog of the game GUI
// controller (registered while it exists, so the in-game tear-down deletes
// one still open). Its movie runs among the special-effects tasks. A window
// that closes itself goes at the end of its movie or on a click; one that
// does not keeps its last frame and only swallows the clicks.
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "TarnBase/General/Error.h"

class TGuiController;

class TMovieWindowDialog : public TMovieDialog {
public:
    // Reads the movie description; the error says whether it could. A name
    // that is no movie description is taken as the movie itself.
    TMovieWindowDialog(const char* fileName, bool closesItself, TError* error = nullptr);
    ~TMovieWindowDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TMovieDialog::Initialize;
    // Plays once, with the window's own layout.
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    TDynamicTaskManager* GetTaskManager() override;

    bool ClosesItself() const { return mClosesItself; }
    // Its movie has not run to its end yet.
    bool IsPlaying() const;

private:
    bool mClosesItself;
};

// A window for the movie description opened on the controller under the
// name and shown (null without a controller).
TMovieWindowDialog* OpenMovieWindow(TGuiController* controller, const char* fileName, bool closesItself,
                                    const char* name);
// An open movie window still plays its movie.
bool IsMovieWindowPlaying();
