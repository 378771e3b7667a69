/*
 * Turns an Event into the JSON object the pages read, one key per field, in field order.
 */
#include "events/event_json.hpp"

namespace korvalen {

Json toJson(const Event& e) {
  Json j = Json::object();
  j["id"] = e.ID;
  j["name"] = e.Name;
  j["kind"] = e.Kind;
  j["what"] = e.What;
  j["note"] = e.Note;
  j["rd"] = e.RD;
  j["heb"] = e.Heb;
  j["hebShort"] = e.HebShort;
  j["month"] = e.Month;
  j["greg"] = e.Greg;
  j["weekday"] = e.Weekday;
  j["eve"] = e.Eve;
  j["daysLeft"] = e.DaysLeft;
  j["years"] = e.Years;
  // The three optional texts are left out when empty, so a page finds the key absent rather than
  // blank.
  if (!e.Candle.empty()) j["candle"] = e.Candle;
  if (!e.When.empty()) j["when"] = e.When;
  if (!e.Notice.empty()) j["notice"] = e.Notice;
  return j;
}

}  // namespace korvalen
