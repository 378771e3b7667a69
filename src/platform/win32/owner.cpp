#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <vector>

#include "platform/sockets.hpp"

namespace korvalen::shell {
namespace {

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h) CloseHandle(h);
  }
};

// The user of a process's token, as bytes of its SID; empty when it cannot be read.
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

// The system's table of IPv4 TCP sockets of one kind; none when it cannot be read.
std::vector<unsigned char> table(TCP_TABLE_CLASS kind) {
  DWORD size = 0;
  std::vector<unsigned char> buffer;
  DWORD rc = ERROR_INSUFFICIENT_BUFFER;
  for (int tries = 0; tries < 4 && rc == ERROR_INSUFFICIENT_BUFFER; ++tries) {
    buffer.resize(size + 4096);
    size = static_cast<DWORD>(buffer.size());
    rc = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, kind, 0);
  }
  if (rc != NO_ERROR) buffer.clear();
  return buffer;
}

template <class Match>
const MIB_TCPROW_OWNER_PID* find(const std::vector<unsigned char>& buffer, Match match) {
  const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < rows->dwNumEntries; ++i)
    if (match(rows->table[i])) return &rows->table[i];
  return nullptr;
}

u_short portOf(DWORD field) {
  return ntohs(static_cast<u_short>(field));
}

const DWORD loopback = htonl(INADDR_LOOPBACK);

}  // namespace

Owner connectionOwner(Endpoint client, Endpoint server) {
  const auto rows = table(TCP_TABLE_OWNER_PID_CONNECTIONS);
  if (rows.empty()) return Owner::unknown;
  // The client's own row: its local end is the client, its remote end the server. The server's
  // row of the same connection (the other way round) is this process's and never matches.
  const auto* row = find(rows, [&](const MIB_TCPROW_OWNER_PID& r) {
    return r.dwLocalAddr == htonl(client.address) && portOf(r.dwLocalPort) == client.port &&
           r.dwRemoteAddr == htonl(server.address) && portOf(r.dwRemotePort) == server.port;
  });
  if (!row || row->dwState != MIB_TCP_STATE_ESTAB) return Owner::other;
  return ownerOfProcess(row->dwOwningPid);
}

// The system's table of listening sockets with their processes. A connection to 127.0.0.1:port
// reaches a socket bound to that address before one bound to every address, so that row wins.
// A socket that is bound but does not listen has no row.
Owner portListener(std::uint16_t port) {
  const auto rows = table(TCP_TABLE_OWNER_PID_LISTENER);
  if (rows.empty()) return Owner::unknown;
  const auto listening = [&](const MIB_TCPROW_OWNER_PID& r, DWORD address) {
    return r.dwState == MIB_TCP_STATE_LISTEN && portOf(r.dwLocalPort) == port &&
           r.dwLocalAddr == address;
  };
  const auto* row =
      find(rows, [&](const MIB_TCPROW_OWNER_PID& r) { return listening(r, loopback); });
  if (!row)
    row = find(rows, [&](const MIB_TCPROW_OWNER_PID& r) { return listening(r, INADDR_ANY); });
  return row ? ownerOfProcess(row->dwOwningPid) : Owner::unknown;
}

}  // namespace korvalen::shell
