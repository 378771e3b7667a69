// The version number of the smoke test's older copy (see CMakeLists.txt).
#include "web/version.hpp"

namespace korvalen::web {

const std::string_view version = "0.9.0";

}  // namespace korvalen::web
