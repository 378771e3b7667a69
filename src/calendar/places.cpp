/*
 * Holds the fixed list of places a family may choose in a constexpr table of 69 entries: 40 in
 * Israel, followed by 29 abroad. It answers two questions over that table: the whole list in its
 * order, and the entry for a code. The table has static storage, so the span and the pointers
 * handed out stay valid for the whole run, and every caller sees the same entries.
 */
#include "calendar/places.hpp"

#include <array>

namespace korvalen {
namespace {

// The 69 in the type must equal the number of entries. With fewer, std::array value-initializes
// the rest to empty codes and zero coordinates; with more, the code fails to compile. Signs follow
// the header's north and east: New York's -74.0060 is west of Greenwich and Sydney's -33.8688 is
// south of the equator. The codes "jerusalem" and "haifa" are also matched literally in
// festivals.cpp for candle lighting.
constexpr std::array<Place, 69> table{{
    {"jerusalem", "ירושלים", 31.7683, 35.2137, true},
    {"tel-aviv", "תל אביב-יפו", 32.0853, 34.7818, true},
    {"haifa", "חיפה", 32.7940, 34.9896, true},
    {"rishon-lezion", "ראשון לציון", 31.9730, 34.7925, true},
    {"petah-tikva", "פתח תקווה", 32.0840, 34.8878, true},
    {"ashdod", "אשדוד", 31.8044, 34.6553, true},
    {"netanya", "נתניה", 32.3215, 34.8532, true},
    {"beer-sheva", "באר שבע", 31.2520, 34.7915, true},
    {"bnei-brak", "בני ברק", 32.0807, 34.8338, true},
    {"holon", "חולון", 32.0158, 34.7874, true},
    {"ramat-gan", "רמת גן", 32.0684, 34.8248, true},
    {"rehovot", "רחובות", 31.8928, 34.8113, true},
    {"ashkelon", "אשקלון", 31.6688, 34.5743, true},
    {"bat-yam", "בת ים", 32.0132, 34.7480, true},
    {"beit-shemesh", "בית שמש", 31.7470, 34.9881, true},
    {"kfar-saba", "כפר סבא", 32.1750, 34.9069, true},
    {"herzliya", "הרצליה", 32.1624, 34.8447, true},
    {"hadera", "חדרה", 32.4340, 34.9196, true},
    {"modiin", "מודיעין-מכבים-רעות", 31.8980, 35.0104, true},
    {"nazareth", "נצרת", 32.6996, 35.3035, true},
    {"lod", "לוד", 31.9510, 34.8881, true},
    {"ramla", "רמלה", 31.9279, 34.8625, true},
    {"raanana", "רעננה", 32.1848, 34.8713, true},
    {"modiin-illit", "מודיעין עילית", 31.9330, 35.0418, true},
    {"beitar-illit", "ביתר עילית", 31.6960, 35.1150, true},
    {"rosh-haayin", "ראש העין", 32.0956, 34.9566, true},
    {"hod-hasharon", "הוד השרון", 32.1500, 34.8833, true},
    {"kiryat-gat", "קריית גת", 31.6100, 34.7642, true},
    {"nahariya", "נהריה", 33.0058, 35.0940, true},
    {"afula", "עפולה", 32.6078, 35.2897, true},
    {"eilat", "אילת", 29.5577, 34.9519, true},
    {"tiberias", "טבריה", 32.7922, 35.5312, true},
    {"safed", "צפת", 32.9646, 35.4960, true},
    {"karmiel", "כרמיאל", 32.9190, 35.2950, true},
    {"dimona", "דימונה", 31.0700, 35.0300, true},
    {"maale-adumim", "מעלה אדומים", 31.7770, 35.2980, true},
    {"ariel", "אריאל", 32.1046, 35.1745, true},
    {"kiryat-shmona", "קריית שמונה", 33.2073, 35.5721, true},
    {"yavne", "יבנה", 31.8780, 34.7390, true},
    {"kiryat-ata", "קריית אתא", 32.8115, 35.1132, true},
    {"new-york", "ניו יורק", 40.7128, -74.0060, false},
    {"los-angeles", "לוס אנג'לס", 34.0522, -118.2437, false},
    {"chicago", "שיקגו", 41.8781, -87.6298, false},
    {"miami", "מיאמי", 25.7617, -80.1918, false},
    {"philadelphia", "פילדלפיה", 39.9526, -75.1652, false},
    {"boston", "בוסטון", 42.3601, -71.0589, false},
    {"baltimore", "בולטימור", 39.2904, -76.6122, false},
    {"washington", "וושינגטון", 38.9072, -77.0369, false},
    {"cleveland", "קליבלנד", 41.4993, -81.6944, false},
    {"lakewood", "לייקווד", 40.0821, -74.2097, false},
    {"toronto", "טורונטו", 43.6532, -79.3832, false},
    {"montreal", "מונטריאול", 45.5017, -73.5673, false},
    {"london", "לונדון", 51.5074, -0.1278, false},
    {"manchester", "מנצ'סטר", 53.4808, -2.2426, false},
    {"paris", "פריז", 48.8566, 2.3522, false},
    {"marseille", "מרסיי", 43.2965, 5.3698, false},
    {"strasbourg", "שטרסבורג", 48.5734, 7.7521, false},
    {"antwerp", "אנטוורפן", 51.2194, 4.4025, false},
    {"amsterdam", "אמסטרדם", 52.3676, 4.9041, false},
    {"berlin", "ברלין", 52.5200, 13.4050, false},
    {"zurich", "ציריך", 47.3769, 8.5417, false},
    {"moscow", "מוסקבה", 55.7558, 37.6173, false},
    {"kyiv", "קייב", 50.4501, 30.5234, false},
    {"buenos-aires", "בואנוס איירס", -34.6037, -58.3816, false},
    {"sao-paulo", "סאו פאולו", -23.5505, -46.6333, false},
    {"mexico-city", "מקסיקו סיטי", 19.4326, -99.1332, false},
    {"johannesburg", "יוהנסבורג", -26.2041, 28.0473, false},
    {"melbourne", "מלבורן", -37.8136, 144.9631, false},
    {"sydney", "סידני", -33.8688, 151.2093, false},
}};

}  // namespace

// A view over the table itself, in its order, holding no copy. Callers list Israel first because
// the table does.
std::span<const Place> places() { return table; }

// A linear scan of at most 69 exact, case-sensitive comparisons that returns the first match. The
// codes are distinct, so the first match is the only one. An empty or unknown code passes every
// entry and gets null, which scheduleOf reads as abroad.
const Place* findPlace(std::string_view code) {
  for (const Place& p : table) {
    if (p.code == code) return &p;
  }
  return nullptr;
}

}  // namespace korvalen
