// Posts a message as a game event (the message log, the GUI and the scripts
// see it) and, with video hints on, queues its hint video.
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/System/GameOptions.h"

ATN_EFFECT(TATNEffectGuiLogMessageToPlayer) {
    uint32_t message = uint32_t(call.ReadParameter(0, "Message ID"));
    if (message == 0) return kEffectDone;
    PostGameEvent(TGameEvent(TEventID(message, "<Unknown ATN event>")));
    if (!GetGameOptions().VideoHintsEnabled) return kEffectDone;
    if (call.ReadParameter(1, "Autoplay video") != 0)
        if (TPlayer* player = GetGameSession()->GetLocalPlayer()) player->AddAutoShowEntry(message);
    return kEffectDone;
}
