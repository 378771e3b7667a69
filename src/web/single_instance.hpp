#pragma once
// One running copy per user: when the port is taken, the copy on it is asked (through its own
// main page) for its version and token, and a copy of another version is told to quit.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/address.hpp"
#include "web/version.hpp"

namespace korvalen::web {

struct Peer {
  std::string host{listenHost};
  int port = listenPort;
  std::chrono::milliseconds timeout{3000};  // per request: connection, headers and body
  std::size_t readLimit = 4 * 1024 * 1024;
  std::string ownVersion{version};
};

// The first "גרסה N.N.N" and the first `var TOKEN = "hex"` of a page, as the patterns
// `גרסה ([0-9]+\.[0-9]+\.[0-9]+)` and `var TOKEN = "([0-9a-f]+)"` find them.
std::optional<std::string> findVersion(std::string_view page);
std::optional<std::string> findToken(std::string_view page);

// True when a running copy of another version accepted the request to quit.
bool replaceRunning(const Peer& peer = {});

// A port of 127.0.0.1 that the system assigns, free at this moment: a socket is bound to port 0
// and closed again. The caller takes it, and asks again if another program was quicker.
std::optional<int> systemAssignedPort();

}  // namespace korvalen::web
