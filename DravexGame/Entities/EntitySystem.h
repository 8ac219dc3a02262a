#pragma once
// What the program's start-up and the game frame call of the entity model.

// The "Loading Entity Description Set" step: reads the description set from
// the mounted sources (once) and writes the number of descriptions to the
// debug log. Returns that number.
int LoadEntityDescriptionSet();

// The game frame's entity step: Process of every entity on the process list;
// entities released during the pass are released after it.
void ProcessEntities();

// Program exit: the descriptions are deleted.
void ReleaseEntityDescriptionSet();
