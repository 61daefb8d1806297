/*
 * Implements the Windows probes: the adapter table through GetAdaptersInfo, Administrators
 * membership from the thread's or process's token groups, elevation from the process token, the
 * SM_NETWORK metric and WinInet's connection state looked up at run time. The table and group
 * reads go through ReadSizedBlock, whose callbacks turn each API's too-small answer into the size
 * to ask for again.
 */
#include "network/network_utils_win32.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "common/system_library_win32.h"
#include "common/win32_handle.h"

namespace lmr {

void ReadAdapterTable(std::uint32_t firstSize, TAdaptersStructList& list) {
  bool filled = false;
  const std::vector<std::uint8_t> table = ReadSizedBlock(
      firstSize,
      [](std::uint8_t* buffer, std::uint32_t& size) {
        ULONG length = size;
        const DWORD rc = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer), &length);
        // The needed size is passed back so that ReadSizedBlock can grow the buffer.
        size = length;
        if (rc == NO_ERROR) return BlockAnswer::Filled;
        return rc == ERROR_BUFFER_OVERFLOW ? BlockAnswer::TooSmall : BlockAnswer::Failed;
      },
      filled);
  if (filled) {
    // The records' Next pointers lead into this same local buffer, so the chain is read before the
    // buffer is released.
    ReadAdapterChain(*reinterpret_cast<const IP_ADAPTER_INFO*>(table.data()), list);
  } else {
    const IP_ADAPTER_INFO none = {};  // no adapter: one empty record
    ReadAdapterChain(none, list);
  }
}

void GetAdaptersList(TAdaptersStructList& list) { ReadAdapterTable(kAdapterTableSize, list); }

bool TokenHasAdministrators(std::uint32_t firstSize) {
  HANDLE opened = nullptr;
  // The thread token is tried first, to cover impersonation. ERROR_NO_TOKEN falls back to the
  // process token, and any other failure answers not an administrator.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &opened)) {
    if (GetLastError() != ERROR_NO_TOKEN) return false;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  }
  const UniqueHandle owner(opened);
  HANDLE token = owner.get();
  bool filled = false;
  const std::vector<std::uint8_t> block = ReadSizedBlock(
      firstSize,
      [token](std::uint8_t* buffer, std::uint32_t& size) {
        DWORD needed = 0;
        if (GetTokenInformation(token, TokenGroups, buffer, size, &needed)) return BlockAnswer::Filled;
        const DWORD error = GetLastError();
        // Either code means the buffer was too small, with the needed size in `needed`. Any other
        // error ends the read.
        if (error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_BAD_LENGTH) return BlockAnswer::Failed;
        size = needed;
        return BlockAnswer::TooSmall;
      },
      filled);
  if (!filled) return false;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(block.data());
  std::vector<std::string> sids;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    PSID sid = groups->Groups[i].Sid;
    // Each valid SID's bytes are copied, so the test compares them against AdministratorsSid.
    if (IsValidSid(sid)) sids.emplace_back(static_cast<const char*>(sid), GetLengthSid(sid));
  }
  return ContainsAdministrators(sids);
}

bool CurrentUserIsAdmin() { return TokenHasAdministrators(kTokenGroupsSize); }

std::optional<bool> ProcessElevated() {
  // TokenElevation (20) and its one-DWORD answer, named here as XP's headers lack them.
  constexpr int kTokenElevation = 20;
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return std::nullopt;
  const UniqueHandle token(opened);
  DWORD elevated = 0;
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), static_cast<TOKEN_INFORMATION_CLASS>(kTokenElevation), &elevated,
                           sizeof elevated, &size))
    return std::nullopt;
  // Any nonzero value counts as elevated.
  return elevated != 0;
}

bool NetworkPresent() { return (GetSystemMetrics(SM_NETWORK) & 1) != 0; }

bool InternetConnectionState(std::uint32_t& flags) {
  const auto connected =
      SystemFunction<decltype(&InternetGetConnectedState)>(L"wininet.dll", "InternetGetConnectedState");
  DWORD state = 0;
  // If the function cannot be obtained or it reports no connection, the answer is not connected.
  if (!connected || !connected(&state, 0)) return false;
  // Written only on success, so a caller's preset 0 stays when there is no connection.
  flags = state;
  return true;
}

}  // namespace lmr
