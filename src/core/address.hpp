#pragma once
// Where the program's service listens: the one definition of its address, for every folder that
// needs it (the server, the single-instance client, the notice and the PDF export's addresses).
#include <string_view>

namespace korvalen {

inline constexpr std::string_view listenHost = "127.0.0.1";
inline constexpr int listenPort = 47822;
// The Host that requests on listenPort must name.
inline constexpr std::string_view expectedHost = "127.0.0.1:47822";
// A second account's copy listens on the first free port after the first account's.
inline constexpr int lastPort = 47830;

}  // namespace korvalen
