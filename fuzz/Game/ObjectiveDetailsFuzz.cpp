// The objectives' details ("ObjectiveDetails.ini") and a look-up in them.
#include "DravexGame/Scripts/Objectives.h"
#include "TarnBase/Resources/Resource.h"
#include "fuzz/Game/GameFuzzSupport.h"

// Loads the objective details from the input, makes two look-ups and clears them again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TReplacedFile file("Resource/ObjectiveDetails.ini", data, size);
    // Declared after the file, so the game is torn down before the sample text returns.
    fuzz::game::TGameScope game;
    ClearObjectiveDetails();
    LoadObjectiveDetails();
    GetObjectiveLinkFile(TResource::StrToID("OBJ_SAMPLE_WELCOME"));
    IsObjectiveOptional(0);
    ClearObjectiveDetails();
    return 0;
}
