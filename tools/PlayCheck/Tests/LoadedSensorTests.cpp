// The continuation check's saved branch places its sensors' shapes again,
// as a load places them once its entities are in.
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Tests/TrapTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

namespace {

using namespace traptest;

class LoadedSensorTest : public TTrapFixture {};

// A beam placed while a crate stood in its way ends at the crate; the crate
// goes, which leaves the end tile as open as it was, so the beam's frames
// keep it short. Its load traces it afresh to the wall, and a step across
// the far part of the beam sets it off: the saved branch meets that beam.
TEST_F(LoadedSensorTest, TheSavedBranchsBeamRunsOnToTheWallAsItsLoadTracesIt) {
    GetWorldGrid().GetTile(4, 8)->mFlags |= TileFlagSolid;
    AddDescription(17304, "Object", "ObjName=Crate\n");
    TEntity* crate = MakeInGame<TEntity>(17304, TVector3(8.0f, 10.0f, 0.0f));
    TGridTile* cratesTile = GetWorldGrid().GetTile(4, 5);
    cratesTile->mOccupant = crate;
    SensorDescription(17302, "SensorType=Line\n");
    auto* beam = MakeInGame<TEntSensor>(17302, TVector3(8.0f, 4.0f, 0.0f));
    auto* shape = static_cast<TLineSensorShape*>(beam->GetShape());
    EXPECT_FLOAT_EQ(shape->GetBeamEnd().y, 9.0f) << "at the crate";

    cratesTile->mOccupant = nullptr;
    Frame({beam});
    const T2DLineSegment farStep = MovementSegment(TVector3(6.0f, 12.0f, 0.0f), TVector3(10.0f, 12.0f, 0.0f));
    EXPECT_FALSE(beam->TestTriggerShape(farStep)) << "the game's beam stays short";

    playcheck::PlaceSensorShapesAsLoaded();
    EXPECT_FLOAT_EQ(shape->GetBeamEnd().y, 15.0f) << "at the wall";
    EXPECT_TRUE(beam->TestTriggerShape(farStep));
}

} // namespace
