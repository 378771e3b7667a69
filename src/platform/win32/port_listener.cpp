#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <vector>

#include "platform/port_listener.hpp"

namespace korvalen::shell {
namespace {

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

// The user of a process's token, as the bytes of its SID; empty when it cannot be read.
std::vector<unsigned char> tokenUser(HANDLE process) {
  Handle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token.h)) return {};
  DWORD size = 0;
  GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> info(size);
  if (!GetTokenInformation(token.h, TokenUser, info.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return {bytes, bytes + GetLengthSid(sid)};
}

Owner ownerOfProcess(DWORD pid) {
  if (pid == GetCurrentProcessId()) return Owner::own;
  Handle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)};
  // Every process of this account can be opened; one that cannot belongs to another account.
  if (!process.h) return GetLastError() == ERROR_ACCESS_DENIED ? Owner::other : Owner::unknown;
  const auto theirs = tokenUser(process.h);
  const auto ours = tokenUser(GetCurrentProcess());
  if (theirs.empty() || ours.empty()) return Owner::unknown;
  return EqualSid(const_cast<unsigned char*>(theirs.data()),
                  const_cast<unsigned char*>(ours.data()))
             ? Owner::own
             : Owner::other;
}

}  // namespace

// The system's table of listening sockets with their processes. A connection to 127.0.0.1:port
// reaches a socket bound to that address before one bound to every address, so that row wins.
// A socket that is bound but does not listen has no row.
Owner portListener(std::uint16_t port) {
  DWORD size = 0;
  std::vector<unsigned char> buffer;
  DWORD rc = ERROR_INSUFFICIENT_BUFFER;
  for (int tries = 0; tries < 4 && rc == ERROR_INSUFFICIENT_BUFFER; ++tries) {
    buffer.resize(size + 4096);
    size = static_cast<DWORD>(buffer.size());
    rc = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER,
                             0);
  }
  if (rc != NO_ERROR) return Owner::unknown;
  const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  const DWORD loopback = htonl(INADDR_LOOPBACK);
  const MIB_TCPROW_OWNER_PID* exact = nullptr;
  const MIB_TCPROW_OWNER_PID* any = nullptr;
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    const auto& row = rows->table[i];
    if (row.dwState != MIB_TCP_STATE_LISTEN ||
        ntohs(static_cast<u_short>(row.dwLocalPort)) != port)
      continue;
    if (row.dwLocalAddr == loopback && !exact) exact = &row;
    if (row.dwLocalAddr == INADDR_ANY && !any) any = &row;
  }
  const auto* found = exact ? exact : any;
  if (!found) return Owner::unknown;
  return ownerOfProcess(found->dwOwningPid);
}

}  // namespace korvalen::shell
