#include "web/version.hpp"

namespace korvalen::web {

const std::string_view version = "1.0.0";

}  // namespace korvalen::web
