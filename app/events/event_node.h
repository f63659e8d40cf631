#pragma once
// Building event nodes: maps with "eventType", "eventName" and the keys of
// their event (event_codes.h). Every adder is the tree's unique add with its
// key (and for some its value) fixed, so each raises what pnt's adders raise:
// "MustBe pnt " when the holder holds no map, "[key] already found" when the
// key is present. Nothing changes on failure.

#include <cstdint>
#include <string_view>

#include "quorel/tree.h"

namespace quorel {

void addEventType(const pnt& node, int32_t code);         // "eventType"
void addEventName(const pnt& node, std::string_view name);  // "eventName"
void addNameField(const pnt& node, std::string_view name);  // "name" (string)
void addValueField(const pnt& node, float value);           // "value" (tFloat)
void addIntField(const pnt& node, std::string_view key, int32_t value);
void addFloatField(const pnt& node, std::string_view key, float value);
void addMapField(const pnt& node, std::string_view key, const cNameSpace& map);  // a deep copy

// A new node with "eventType" = code and "eventName" = the code's name (an
// unnamed code gets no "eventName").
pnt makeEvent(int32_t code);
// makeEvent(code) with "name" = name: the node of a button, check box,
// slider or list box.
pnt makeNamedEvent(int32_t code, std::string_view name);

}  // namespace quorel
