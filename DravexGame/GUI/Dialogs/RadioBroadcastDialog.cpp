/*
 * Shows the outcome of a radio broadcast in a sliding box and remembers whether one is on show.
 * ShowBroadcast fills in the caption and slides the box in or out, a click slides it out early,
 * and Reshow reopens it only while mBroadcastShowing is still set. The caption comes from a string
 * table format, filled in by FormatWithText.
 */
#include "DravexGame/GUI/Dialogs/RadioBroadcastDialog.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/GUI/Common/ControlAnims.h"
#include "DravexGame/System/StringTable.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/Framework/GuiMessage.h"

std::string FormatWithText(const char* format, const char* text) {
    std::string out;
    bool substituted = false;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            // Skips the pair's second character, so "%%s" comes out as "%s" and does not use up
            // the one substitution.
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !substituted) {
            out += text ? text : "";
            substituted = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void TRadioBroadcastDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                       bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mRadioIcon[0].Initialize(this, controller, TText("m_RadioIcon[0]"), true);
    mRadioIcon[1].Initialize(this, controller, TText("m_RadioIcon[1]"), true);
    mMessage.Initialize(this, controller, TText("m_RadioMessage"), true);
    UseSettings(TText("RadioBroadcast.csb"), TText("RadioBroadcastDialog"), TText());
    // The second icon pulses for as long as the box exists.
    mRadioIcon[1].SetAnimation(new TAlphaPulseAnim(2.0f, -2, 0, 255));
    mBroadcastShowing = false;
}

bool TRadioBroadcastDialog::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiMouseClickMessage::Type) {
        // Cleared before the slide, so that a later Reshow leaves a box the player has dismissed
        // closed.
        mBroadcastShowing = false;
        Slide(true);
        return false;
    }
    return TDialog::EventHandler(message);
}

void TRadioBroadcastDialog::ShowBroadcast(TEntity* entity, bool success) {
    if (entity) {
        const char* format =
            LookupString(success ? "GUI_RADIO_BROADCAST_SUCCESS" : "GUI_RADIO_BROADCAST_FAILURE").GetData();
        const std::string text = FormatWithText(format, entity->GetTextDescription().GetData());
        mMessage.SetCaption(TText(text.c_str()));
        TracewellDebugPrintf("Radio: %s\n", text.c_str());
    }
    // With no entity the caption stays as it was, so the old text remains readable while the box
    // slides out.
    mBroadcastShowing = entity != nullptr;
    Slide(entity == nullptr);
}

void TRadioBroadcastDialog::Reshow() {
    if (mBroadcastShowing) SetHidden(false);
}
