#pragma once
// TGameGuiController: the game's one GUI controller. On top of the world
// controller it answers Escape (back, or the leave-tutorial question in a
// tutorial layout) and Backspace (skip the voice-over), keeps the HUD
// refresh requests and switches between the world view, the
// minion-management panel and the world map.
#include "DravexGame/GUI/WorldGuiController.h"

#include <cstdint>
#include <vector>

class CountdownDialog;
class THenchmanPane;
class TNewAlertPopup;
class LaunchDialog;
class MainInterfaceBarDialog;
class RoomConstructionDialog;
class TRoomTypesPane;
class TDescriptionListPane;
class TGlossaryManager;
class TGuiControllerArray;
class ObjectivesDialog;
class MessagesDialog;
class MinionManagementTitleDialog;
class ResearchCardDialog;
class ResearchDialog;
class EmpireStatsDialog;
class TButton;
class TStringTable;
class TRadioBroadcastDialog;
class THintVideoAlertContainer;
class TCNumberATNResource;
class TCTimerATNResource;
class TSprite;
class TGameEvent;

class TGameGuiController : public TWorldGuiController {
public:
    enum : int { ViewNone = 0, ViewWorld = 1, ViewMinionManagement = 2, ViewWorldMap = 3 };

    TGameGuiController() : TWorldGuiController(true) {}
    ~TGameGuiController() override;

    void Update() override;
    uint32_t ProcessGuiKeyboard() override;
    void Open() override;
    void Close() override;

    bool IsMainWorldVisible() const override;
    // The interface state is reset and the tutorial pop-ups close; then the
    // world part.
    void CloseInterface(bool endOfGame) override;
    // Builds the in-game dialog set once, in its fixed order, then begins
    // the game: world view, pause cursor, "EVENT_BEGINGAME", auto-save
    // countdown.
    void CreateInGameInterface();
    bool HasInGameInterface() const { return mGlossary != nullptr; }
    // The framework's mode switch: the default panes, the open tutorial
    // box and the new-alert pop-up (when it has an alert) follow.
    void ShowInterface(bool show);
    float GetAutoSaveCountdown() const { return mAutoSaveCountdown; }
    void SetViewMode(int mode);
    int GetViewMode() const { return mViewMode; }
    // Asks the UI states for the statistics screen of the entity.
    void PostEntityStatsRequest(void* data, bool follow, bool showPanels);

    // The in-game glossary: made when a level first plays, gone with the
    // in-game interface.
    TGlossaryManager* GetGlossary() const { return mGlossary; }
    // The head-up display, made with the glossary.
    MainInterfaceBarDialog* GetMainInterfaceBar() const { return mMainInterfaceBar; }
    LaunchDialog* GetLaunchDialog() const { return mLaunchDialog; }
    CountdownDialog* GetCountdownDialog() const { return mCountdownDialog; }
    THenchmanPane* GetHenchmanPane() const { return mHenchmanPane; }
    TNewAlertPopup* GetNewAlertPopup() const { return mNewAlertPopup; }
    // The plain control "m_defaultPanes" that groups the always-present
    // panes (made by Open); FindControl looks into it after the dialogs.
    TControl* GetDefaultPanes() const { return mDefaultPanes; }

    // The radio's voice queue, played in order by the radio broadcast. An
    // entry keeps the entity's ID, so an entity gone before its turn is
    // simply not named.
    struct TVoiceEntry {
        uint32_t mSoundID = 0;
        uint32_t mEntityID = 0;
        bool mSuccess = false;
    };
    void QueueVoice(uint32_t soundID, TEntity* entity, bool success);
    const std::vector<TVoiceEntry>& GetVoiceQueue() const { return mVoiceQueue; }
    // The sound of the entry playing (0 when none).
    uint32_t GetRadioVoiceTag() const { return mRadioVoiceTag; }
    TRadioBroadcastDialog* GetRadioBroadcastDialog() const { return mRadioBroadcastDialog; }
    // The HUD strip of the hint videos waiting to be watched.
    THintVideoAlertContainer* GetHintVideoAlerts() const { return mHintVideoAlerts; }

    // The final countdown's stage and timer objects of the scripts, each
    // held by a reference until replaced; the end of the game drops them.
    void SetCountdownObjects(TCNumberATNResource* stage, TCTimerATNResource* timer);
    TCNumberATNResource* GetCountdownStage() const { return mCountdownStage; }
    TCTimerATNResource* GetCountdownTimer() const { return mCountdownTimer; }

    // The two screens of building a room, made with the glossary.
    RoomConstructionDialog* GetRoomConstructionDialog() const { return mRoomConstructionDialog; }
    TRoomTypesPane* GetRoomTypesDialog() const { return mRoomTypesDialog; }
    // The item list pane of what may be bought and placed (the placing
    // mode shows it), made with the glossary.
    TDescriptionListPane* GetFixtureTypesDialog() const { return mFixtureTypesDialog; }

    // Ends the painting of the room plan: confirm orders the room (a shape
    // check other than fine or no entrance cancels instead), cancel puts
    // every square back, delete destroys the site being edited.
    enum : int { FinishConfirm = 0, FinishCancel = 1, FinishDelete = 2 };
    void FinishRoomPlan(int mode);

    // The objectives, information, research and statistics screens (made
    // hidden with the in-game parts; their screen modes show them).
    ObjectivesDialog* GetObjectivesDialog() const { return mObjectivesDialog; }
    MessagesDialog* GetMessagesDialog() const { return mMessagesDialog; }
    MinionManagementTitleDialog* GetMinionManagementTitleDialog() const { return mMinionManagementTitleDialog; }
    ResearchCardDialog* GetResearchCardDialog() const { return mResearchCardDialog; }
    ResearchDialog* GetResearchDialog() const { return mResearchDialog; }
    EmpireStatsDialog* GetEmpireStatsDialog() const { return mEmpireStatsDialog; }
    // The order confirmation beside the cursor: an order given shows it for
    // half a second (the selection manager asks when a command runs).
    void ShowOrderConfirmation() { mOrderConfirmationTime = 0.5f; }
    float GetOrderConfirmationTime() const { return mOrderConfirmationTime; }
    TSprite* GetOrderConfirmationSprite() const { return mOrderConfirmationSprite; }
    // Escape in a tutorial: pauses the game, disables the shortcuts and asks
    // "GUI_LEAVE_TUTORIAL"; yes goes back to the front end, no restores the
    // pause and the shortcuts as they were.
    void AskLeaveTutorial();
    void TogglePauseInTutorial();
    // The open leave-tutorial or no-pause box, or null.
    TControl* GetTutorialMessageBox() const;

    // The tooltip: the text of the control under the pointer (or of the
    // nearest parent that has one), else of the 3D scene's model or the
    // world entity under it; it goes when the pointer clicks or leaves
    // what it belongs to.
    void ShowToolTip() override;
    bool IsToolTipShowing() const override;
    void UpdateToolTip() override;
    void GetToolTipForID(TText& out, const TText& id) const override;
    // Hides the tooltip when a control is under the pointer and the
    // control owns the tooltip.
    void HideToolTipFor(TControl* control);
    const void* GetToolTipOwner() const { return mToolTipOwner; }

private:
    void CreateScreenDialogs();
    void DestroyInGameParts();
    template <class T>
    void MakePart(T*& part, const char* controlName);
    template <class T>
    void DestroyPart(T*& part);
    // The bar shows what the refresh requests name; then they are cleared.
    void RefreshHud();
    bool FitDefaultPanes();
    void DestroyDefaultPanes();
    // Starts the next queued voice when none plays, ends the broadcast when
    // it stops, fades it while the box is clicked away.
    void UpdateRadioVoice();
    void UpdateAutoSave();

    // The scene's model, control or entity the tooltip shown belongs to.
    const void* ToolTipOwnerCandidate();
    void PlaceToolTipText(const char* text);

    int mViewMode = ViewWorld;
    const void* mToolTipOwner = nullptr;
    float mAutoSaveCountdown = 0.0f;
    TGlossaryManager* mGlossary = nullptr;
    MainInterfaceBarDialog* mMainInterfaceBar = nullptr;
    LaunchDialog* mLaunchDialog = nullptr;
    CountdownDialog* mCountdownDialog = nullptr;
    std::vector<TVoiceEntry> mVoiceQueue;
    THenchmanPane* mHenchmanPane = nullptr;
    TNewAlertPopup* mNewAlertPopup = nullptr;
    RoomConstructionDialog* mRoomConstructionDialog = nullptr;
    TRoomTypesPane* mRoomTypesDialog = nullptr;
    TDescriptionListPane* mFixtureTypesDialog = nullptr;
    TControl* mDefaultPanes = nullptr;
    ObjectivesDialog* mObjectivesDialog = nullptr;
    MessagesDialog* mMessagesDialog = nullptr;
    MinionManagementTitleDialog* mMinionManagementTitleDialog = nullptr;
    ResearchCardDialog* mResearchCardDialog = nullptr;
    ResearchDialog* mResearchDialog = nullptr;
    EmpireStatsDialog* mEmpireStatsDialog = nullptr;
    TRadioBroadcastDialog* mRadioBroadcastDialog = nullptr;
    THintVideoAlertContainer* mHintVideoAlerts = nullptr;
    uint32_t mRadioVoiceTag = 0;
    TCNumberATNResource* mCountdownStage = nullptr;
    TCTimerATNResource* mCountdownTimer = nullptr;
    float mOrderConfirmationTime = 0.0f;
    TSprite* mOrderConfirmationSprite = nullptr;
};

// "EVENT_BEGINGAME", the message the in-game interface posts as it is
// built: about the local player's avatar when there is one.
TGameEvent WelcomeEvent();

// The game controller's final-countdown objects (null without a game
// controller or a countdown).
TCNumberATNResource* GetCountdownStage();
TCTimerATNResource* GetCountdownTimer();

// The countdown lines of the level file's "Gui" block: "CountdownTimer=" and
// "StageNumber=" with the script container's index of the final countdown's
// timer and stage, written only while a countdown runs (and a game
// controller exists). Reading takes the lines while they come; an index
// that names no object gives none.
class TAsciiInFilter;
class TAsciiOutFilter;
void WriteCountdownBlock(TAsciiOutFilter& out);
void ReadCountdownBlock(TAsciiInFilter& in);

// The program's GUI controller array with the game's controller as its
// current controller. Create registers the controller and opens it; Destroy
// closes and deletes both.
void CreateGameGuiControllers();
void DestroyGameGuiControllers();
TGuiControllerArray* GetGuiControllerArray();
