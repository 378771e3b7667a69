// Fuzz target: any body of the import call, sent with a valid token to the service's handler.
#include <cstddef>
#include <cstdint>
#include <string>

#include "world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalen;
  static fuzz::World world;
  world.reset();
  web::Request req;
  req.method = "POST";
  req.path = "/api/import";
  req.headers = {{"Host", "127.0.0.1:47822"},
                 {"X-Token", std::string(fuzz::token)},
                 {"Content-Type", "application/json"}};
  req.body.assign(reinterpret_cast<const char*>(data), size);
  (void)world.serve(req);
  return 0;
}
