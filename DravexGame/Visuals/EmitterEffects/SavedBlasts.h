#pragma once
// The blasts of a saved game. A blast burns one of its squares a frame
// after it went off; one still spreading when the game is saved is written
// with the level as the damage it has still to deal, and the load sets it
// going again at its next square, so that the loaded game deals that damage
// in the frames the saved one would have. Its flames are looks and are not
// kept. The record, one per blast, in the emitters' order:
//
//   PendingBlast=<effect type name>
//   BlastCentre=<x>,<y>,<z>
//   BlastStart=<age of its start, in seconds>
//   BlastDamage=<damage of a first square>,<damage scale>
//   BlastBurnt=<squares burnt>,<squares to fill>
//   BlastSquares=<column>,<row>,...  (the squares left in burning order,
//                                     on as many lines as they need)
//
// A level without the record has no blast under way.
#include <string>

class TAsciiInFilter;
class TAsciiOutFilter;

// Every blast of the particle system with damage still to deal, after the
// blasts the last level read where no particle system ran.
void WriteSpreadingBlasts(TAsciiOutFilter& out);
// Reads the record whose first line is the keyword line and keeps it for
// StartReadBlasts; the line after it is left for the next reader. Empty when
// it was read; else why it is refused, the keyword line being the bad line.
std::string ReadSpreadingBlast(TAsciiInFilter& in);
// Once the level's grid is built: the blasts read go on, each as an
// explosion effect of its type (a type with no explosion is dropped).
// Without a particle system they are held for the next save instead.
void StartReadBlasts();
// A load that begins or failed: the blasts read or held are forgotten.
void DiscardReadBlasts();
