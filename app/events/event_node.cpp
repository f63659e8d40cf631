/*
 * Gives each event field its fixed key on top of pnt's adders, and builds map nodes that start
 * with their type and, when the code has one, their name.
 */
#include "app/events/event_node.h"

#include "app/events/event_codes.h"

namespace quorel {


void addEventType(const pnt& node, int32_t code) { node.addInt("eventType", code); }
void addEventName(const pnt& node, std::string_view name) { node.addString("eventName", name); }
void addNameField(const pnt& node, std::string_view name) { node.addString("name", name); }
void addValueField(const pnt& node, float value) { node.addFloat("value", value); }
void addIntField(const pnt& node, std::string_view key, int32_t value) { node.addInt(key, value); }
void addFloatField(const pnt& node, std::string_view key, float value) { node.addFloat(key, value); }

void addMapField(const pnt& node, std::string_view key, const cNameSpace& map) {
  // The node receives a fresh copy, so later changes to `map` do not reach it.
  cNameSpace copy;
  copy.copyFrom(map);
  node.addNameSpace(key, copy);
}

pnt makeEvent(int32_t code) {
  pnt node;
  node = pnt::make(tNameSpace);
  addEventType(node, code);
  // eventName answers null for a code without a name, and then the key is left out.
  if (const char* name = eventName(code)) addEventName(node, name);
  return node;
}

pnt makeNamedEvent(int32_t code, std::string_view name) {
  pnt node = makeEvent(code);
  addNameField(node, name);
  return node;
}

}  // namespace quorel
