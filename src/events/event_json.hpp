#pragma once
// The JSON form of an Event, as the pages read it: every field, in field order.
#include "core/json.hpp"
#include "core/event.hpp"

namespace korvalen {

Json toJson(const Event& e);

}  // namespace korvalen
