// The Win32 adapters of the utilities, against the real system under Wine.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/threads/bounded_call.h"
#include "common/files/file_system.h"
#include "common/threads/message_wait_win32.h"
#include "common/text/system_text.h"
#include "common/threads/wait_pumping.h"
#include "test_window_win32.h"
#include "common/text/wide_win32.h"

namespace lmr {
namespace {

using test::MakeWindow;

TEST(SystemTextWin32, ErrorTextsComeFromTheSystemForTheCurrentCode) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  const std::string sys = SystemErrorText();
  EXPECT_NE(sys.find("not found"), std::string::npos) << sys;
  EXPECT_EQ(sys.substr(sys.size() - 2), "\r\n");
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_NE(SystemErrorText(), sys);
  WSASetLastError(WSAECONNREFUSED);
  EXPECT_FALSE(SocketErrorText().empty());
}

TEST(SystemTextWin32, NamesMatchTheSystem) {
  wchar_t user[260] = {0};
  DWORD size = 260;
  ASSERT_TRUE(GetUserNameW(user, &size));
  EXPECT_FALSE(CurrentUserName().empty());
  EXPECT_EQ(CurrentUserName().size(), wcslen(user));
  EXPECT_FALSE(LocalComputerName().empty());
}

LRESULT CALLBACK CountingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  return DefWindowProcW(h, msg, wp, lp);
}

TEST(WaitPumpingWin32, ProcessesMessagesUntilTheDeadline) {
  HWND w = MakeWindow(L"LmrCounting", nullptr, &CountingProc);
  int handled = 0;
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));
  PostMessageW(w, WM_APP, 0, 0);
  const DWORD start = GetTickCount();
  WaitPumping(300);
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(handled, 1);
  EXPECT_GE(took, 290u);
  EXPECT_LT(took, 2000u);
  PostMessageW(w, WM_APP, 0, 0);
  WaitPumping(0);  // returns at once without processing
  EXPECT_EQ(handled, 1);
  DestroyWindow(w);
}

// Processor time this thread has used, in milliseconds.
std::uint64_t ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) { return ((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
  return ms(kernel) + ms(user);
}

// A wait the system refuses must not turn the loops around it into a spin
// that keeps a core busy for the whole wait. Part of a spin's time goes to
// Wine's server, not to the thread: a spin over 600 ms shows about 300 ms.
TEST(MessageWaitWin32, WaitsThatTheSystemRefusesDoNotSpin) {
  // A section cannot be waited on: every wait on it fails at once.
  HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(WaitForSingleObject(section, 0), WAIT_FAILED);
  for (const bool messages : {true, false}) {
    const std::uint64_t cpu = ThreadCpuMs();
    const DWORD start = GetTickCount();
    int rounds = 0;
    while (GetTickCount() - start < 600) {
      WaitForMessageOrHandles({section}, 600, messages);
      ++rounds;
    }
    EXPECT_LT(ThreadCpuMs() - cpu, 100u) << "messages " << messages << ", " << rounds << " rounds";
    // Each refused wait pauses, so rounds are few; a spin makes thousands.
    EXPECT_LT(rounds, 200) << "messages " << messages;
  }
  CloseHandle(section);
}

TEST(MessageWaitWin32, MoreCallsSideBySideThanTheSystemWaitsOnAtOnce) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(release, nullptr);
  std::vector<BoundedCall<int>> calls;
  for (int n = 0; n < MAXIMUM_WAIT_OBJECTS + 6; ++n) {
    calls.emplace_back("call " + std::to_string(n), 5000, [release, n] {
      WaitForSingleObject(release, 5000);
      return n;
    });
  }
  // All of them still running: the wait sleeps to its deadline.
  const std::uint64_t cpu = ThreadCpuMs();
  WaitForAll(calls, 800);
  EXPECT_LT(ThreadCpuMs() - cpu, 100u);
  // Released, every one of them is seen to end, those past the limit too.
  SetEvent(release);
  WaitForAll(calls, 5000);
  for (int n = 0; n < static_cast<int>(calls.size()); ++n) EXPECT_EQ(calls[n].Take(), n);
  CloseHandle(release);
}

std::string ReadWhole(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
  char buffer[256];
  DWORD n = 0;
  ReadFile(h, buffer, sizeof buffer, &n, nullptr);
  CloseHandle(h);
  return std::string(buffer, n);
}

TEST(FileSystemWin32, ReplacesAFileWhoseNameWindows1251CannotHold) {
  wchar_t temp[MAX_PATH] = {0};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  // Greek and Japanese letters: the A calls would turn them into "?".
  const std::wstring folder = std::wstring(temp) + L"lmr-\u0395\u03bb\u65e5-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring file = folder + L"\\\u0424\u03a6.json";
  ReplaceFileContents(PathFromWide(file), "the first, longer contents");
  ReplaceFileContents(PathFromWide(file), "second");
  EXPECT_EQ(ReadWhole(file), "second");
  EXPECT_EQ(GetFileAttributesW((file + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::wstring moved = folder + L"\\previous.json";
  EXPECT_TRUE(MoveFileReplacing(PathFromWide(file), PathFromWide(moved)));
  EXPECT_EQ(ReadWhole(moved), "second");
  EXPECT_FALSE(MoveFileReplacing(PathFromWide(file), PathFromWide(moved)));
  DeleteFileW(moved.c_str());
  RemoveDirectoryW(folder.c_str());
}

// A reader that throws part-way (a bound hit, a damaged file) must not leave
// the file open: Windows would then refuse others the file until the wizard ends.
TEST(FileSystemWin32, ReadingThatThrowsLeavesTheFileClosed) {
  wchar_t temp[MAX_PATH] = {0};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring file = std::wstring(temp) + L"lmr-pieces-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  ReplaceFileContents(PathFromWide(file), "some lines\r\n");
  EXPECT_THROW(ReadFileInPieces(PathFromWide(file), [](std::string_view) -> bool { throw std::runtime_error("x"); }),
               std::runtime_error);
  HANDLE exclusive = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << "system error " << GetLastError();
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
  DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace lmr
