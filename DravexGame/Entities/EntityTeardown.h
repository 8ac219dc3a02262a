#pragma once
// Whether the level's entities are all being destroyed (DestroyAllEntities):
// work that only keeps the level in play consistent, such as stopping the
// characters whose route crosses a room being taken down, can be skipped,
// as every character goes with the level.
bool IsDestroyingAllEntities();
