#pragma once
// The entity IDs a level's load gathers from the records (saved destroyed,
// out of the world, without reflections) for the entities' post-load step,
// which empties them. A load that starts, or one refused before that step,
// forgets them, so the next level's entities of those IDs do not take them up.
void ForgetEntityLoadSets();
