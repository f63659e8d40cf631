#pragma once
// The small trees the frame store makes: empty maps, step messages and
// application events.

#include <cstdint>

#include "quorel/chain.h"
#include "quorel/tree.h"

namespace quorel {

// The application events of the scan's stages; the application's event
// codes take these values from here.
inline constexpr int32_t kEventDisplay = 4097;   // "EVENT_DISPLAY": redraw the window now
inline constexpr int32_t kEventContinue = 4129;  // "EVENT_CONT": feed the running frame source
inline constexpr int32_t kEventBuild = 4130;     // "EVENT_BP": build the volume
inline constexpr int32_t kEventMesh = 4131;      // "EVENT_MM": make the mesh
inline constexpr int32_t kEventBuildStep = 4132;  // "EVENT_BP_STEP": the next frames of a volume build in steps
inline constexpr int32_t kEventMeshStep = 4134;   // "EVENT_MM_STEP": the next pieces of a mesh pass in steps

// A new map {"eventType" eventType, "eventName" name}.
pnt newEvent(int32_t eventType, const char* name);
// The tInt "eventType" of a message; "[eventType] not found" when absent,
// the type error naming the key when it is not a tInt.
int32_t eventTypeOf(const pnt& message);

}  // namespace quorel
