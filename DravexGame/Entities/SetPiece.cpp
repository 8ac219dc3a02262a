#include "DravexGame/Entities/SetPiece.h"

#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/PatternSet.h"

#include <cstdlib>

TError TEntSetPieceDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntBuildingBlockDescription::ReadAscii(filter);
    if (!result) return result;
    bool friendsRead = false, autoBuiltRead = false;
    for (;;) {
        int key = MatchKeyword(&filter, 5, "PlacedAtPosDummyName", "FriendTileSet", "AutoBuiltObject",
                               "ResourceRequiredType", "ResourceRequiredQuantity");
        if (key < 0) break;
        if (key == 0) {
            mPlacedAtPosDummyName = RecordValueText();
        } else if (key == 1) {
            if (!friendsRead) mFriendTileSets.clear();
            friendsRead = true;
            mFriendTileSets.push_back(PatternNameToID(RecordValueText()));
        } else if (key == 2) {
            if (!autoBuiltRead) mAutoBuiltObjects.clear();
            autoBuiltRead = true;
            // Only the description ID of the entry is used.
            mAutoBuiltObjects.push_back(uint32_t(std::strtoul(RecordValueText(), nullptr, 10)));
        } else if (key == 3) {
            mResourceRequiredType = ItemTypeFromName(RecordValueText());
        } else {
            ReadKeywordInteger(mResourceRequiredQuantity);
        }
    }
    return result;
}
