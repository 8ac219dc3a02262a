#pragma once
// The render list and the frame: every frame is drawn by RenderFrame, which
// renders the visible worlds of one list ordered by ascending order number
// between the renderer's start and end of frame. Owners add their world
// with an order (a lower order renders earlier, so higher ones draw over
// it) and remove it before destroying it.
//
// Orders in use: 1.0 the splash world while the exit backdrop shows; 2.0 an
// effects world; 3.0 the world grid's 3D world; 3.0 and 4.0 the 3D GUI
// scene; 4.0 two effects worlds; 5.0 the in-game GUI controller's 2D world;
// 7.0 the splash world and the effects' 2D world; 1.0e15 the GUI 2D world.
//
// DF_FrameLimiter holds a frame (end to end) to at least 1/42 s.
// SetTextureDetailLevel <0..8> sets the textures' default maximum mip level.
#include "Platform/Win32/windows.h"

#include <cstdint>

class T2DWorld;
class T3DWorld;

// Inserts a visible entry before the first entry whose order is greater than
// or equal to the given one.
void AddRenderWorld(T2DWorld* world, float order);
void AddRenderWorld(T3DWorld* world, float order);
// Removes the world's first entry; true when there was one.
bool RemoveRenderWorld(const void* world);
bool FindRenderWorld(const void* world);
bool IsRenderWorldVisible(const void* world);
// Nothing happens for a world not in the list.
void SetRenderWorldVisible(const void* world, bool visible);
// A GUI world (the cursor's, a GUI controller's, a GUI 3D scene's) is shown
// in the front end as in the game: the framework's mode switch leaves it
// alone. Nothing happens for a world not in the list.
void KeepRenderWorldInEveryMode(const void* world);
bool IsRenderWorldInEveryMode(const void* world);
int CountRenderWorlds();
// The world at index (an index of 0 or less gives the first); the index must
// be below the count.
const void* GetRenderWorld(int index);

// Renders one frame; false when the renderer could not start one (then
// nothing is rendered and the dynamic vertex buffers are flushed).
bool RenderFrame();

// The colour each frame starts with (0xAARRGGBB); 0 at program start.
void SetFrameClearColour(uint32_t colour);

// Seconds the last world rendered took and the renderer's end of frame.
float GetEndFrameTime();

// The frame limiter's wait. Tests give their own.
typedef void (*TFrameSleepFunction)(DWORD milliseconds);
void SetFrameLimiterSleep(TFrameSleepFunction sleep);
