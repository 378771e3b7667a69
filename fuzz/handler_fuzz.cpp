// Fuzz target: any request to the service's handler (see request.hpp for the input's form).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request.hpp"
#include "world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalen;
  static fuzz::World world;
  world.reset();
  const web::Request req =
      fuzz::parseRequest(std::string_view(reinterpret_cast<const char*>(data), size), fuzz::token);
  // These two only answer and then end the program from a thread of their own 300 ms later.
  if (req.path == "/api/quit" || req.path == "/api/uninstall") return -1;
  (void)world.serve(req);
  return 0;
}
