#pragma once
// The application's event codes. Every input and every job step travels as
// an event node (event_node.h) whose "eventType" is one of these and whose
// "eventName" is the code's name. Codes between these are unused.

#include <cstdint>

namespace quorel {

inline constexpr int32_t EVENT_DISPLAY = 4097;
inline constexpr int32_t EVENT_KEYBOARD = 4099;
inline constexpr int32_t EVENT_SKEYBOARD = 4101;
inline constexpr int32_t EVENT_RESHAPE = 4103;
inline constexpr int32_t EVENT_MOUSE_BUTTON = 4105;
inline constexpr int32_t EVENT_MOUSE_MOTION = 4113;
inline constexpr int32_t EVENT_DIAL = 4115;
inline constexpr int32_t EVENT_BUTTON = 4119;
inline constexpr int32_t EVENT_CHECK = 4120;
inline constexpr int32_t EVENT_SLIDER = 4121;
inline constexpr int32_t EVENT_READ = 4127;
inline constexpr int32_t EVENT_CONT = 4129;
inline constexpr int32_t EVENT_BP = 4130;
inline constexpr int32_t EVENT_MM = 4131;
inline constexpr int32_t EVENT_BP_STEP = 4132;  // the next frames of a volume build in steps
inline constexpr int32_t EVENT_CASE = 4133;
inline constexpr int32_t EVENT_MM_STEP = 4134;  // the next pieces of a mesh pass in steps
inline constexpr int32_t EVENT_CAPTURE = 4143;

// "EVENT_DISPLAY" ... for the codes above; null for any other code.
const char* eventName(int32_t code);

}  // namespace quorel
