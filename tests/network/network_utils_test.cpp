// The portable parts of the local network probes: the adapter table
// conversion over hand-built record chains, the sized reads of system tables,
// the Administrators check, the connection kind table, and the port probe
// against real loopback sockets, and the ports probed side by side.
#include "network/network_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/threads/bounded_call.h"

#include "loopback_server.h"
#include "network/adapter_records.h"

namespace lmr {
namespace {

using test::PutAddress;
using test::TAdapterRecord;
using test::TAddressRecord;

// Asserts the shape a chain conversion gives when it had no record to read: exactly one entry with
// empty address, empty mask and zero context. `what` names the list in a failure message.
void ExpectOneEmptyEntry(const TIPAdderessStructList& list, const char* what) {
  ASSERT_EQ(list.size(), 1u) << what;
  EXPECT_EQ(list[0].IpAddress, "") << what;
  EXPECT_EQ(list[0].IpMask, "") << what;
  EXPECT_EQ(list[0].Context, 0u) << what;
}

// A default-constructed record stands for an adapter with nothing filled in. The conversion is
// still expected to produce one adapter whose every address list holds a single blank entry rather
// than none, and to drop the three adapters the list held before.
TEST(ReadAdapterChain, ZeroRecordGivesOneEmptyAdapter) {
  const TAdapterRecord none;
  TAdaptersStructList list(3);  // whatever the caller held goes
  ReadAdapterChain(none, list);
  ASSERT_EQ(list.size(), 1u);
  const TAdaptersStruct& a = list[0];
  EXPECT_EQ(a.AdapterName, "");
  EXPECT_EQ(a.Description, "");
  EXPECT_EQ(a.Address, std::vector<std::uint8_t>(8, 0));
  EXPECT_EQ(a.CurrentIpAddress, "");
  EXPECT_FALSE(a.HaveWins);
  // One check covers all five counters: with each expected to be zero, any nonzero one shows up in
  // the sum.
  EXPECT_EQ(a.ComboIndex + a.AddressLength + a.Index + a.Type + a.DhcpEnabled, 0u);
  EXPECT_EQ(a.LeaseObtained, 0);
  EXPECT_EQ(a.LeaseExpires, 0);
  ExpectOneEmptyEntry(a.IpAddressList, "IpAddressList");
  ExpectOneEmptyEntry(a.GatewayList, "GatewayList");
  ExpectOneEmptyEntry(a.DhcpServer, "DhcpServer");
  ExpectOneEmptyEntry(a.PrimaryWinsServer, "PrimaryWinsServer");
  ExpectOneEmptyEntry(a.SecondaryWinsServer, "SecondaryWinsServer");
}

// Fills every field of the first of two linked records and pads the name and description with
// blanks and control characters. It checks that each field is copied, that text is trimmed, and
// that following Next yields a second adapter.
TEST(ReadAdapterChain, EveryFieldOfTwoChainedAdapters) {
  TAdapterRecord first, second;
  first.Next = &second;
  first.ComboIndex = 7;
  test::Put(first.AdapterName, " {4D36E972-E325-11CE-BFC1-08002BE10318}\t");
  test::Put(first.Description, "Realtek PCIe GBE Family Controller    \r\n");
  first.AddressLength = 6;
  // The conversion is expected to copy all eight address bytes even though AddressLength is 6, so
  // the two trailing bytes appear in the result.
  const std::uint8_t mac[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0xEE, 0xFF};  // beyond the length, still copied
  std::memcpy(first.Address, mac, 8);
  first.Index = 11;
  first.Type = 6;
  first.DhcpEnabled = 1;
  TAddressRecord secondAddress;
  PutAddress(first.IpAddressList, "192.168.1.10", "255.255.255.0", 0x1234);
  PutAddress(secondAddress, "10.0.0.5", "255.0.0.0", 0x5678);
  first.IpAddressList.Next = &secondAddress;
  // CurrentIpAddress points at the second entry of the address chain, and the result is expected
  // to hold that entry's address text.
  first.CurrentIpAddress = &secondAddress;
  PutAddress(first.GatewayList, "192.168.1.1", "0.0.0.0", 0);
  PutAddress(first.DhcpServer, "192.168.1.1", "255.255.255.255", 0);
  first.HaveWins = 1;
  PutAddress(first.PrimaryWinsServer, "192.168.1.2", "255.255.255.255", 0);
  PutAddress(first.SecondaryWinsServer, "192.168.1.3", "255.255.255.255", 0);
  first.LeaseObtained = 1765000000;
  first.LeaseExpires = 1765086400;
  test::Put(second.AdapterName, "{B2}");
  // The second adapter sets only a name and an index, so everything else stays at its default.
  second.Index = 12;

  TAdaptersStructList list;
  ReadAdapterChain(first, list);
  ASSERT_EQ(list.size(), 2u);
  const TAdaptersStruct& a = list[0];
  EXPECT_EQ(a.ComboIndex, 7u);
  EXPECT_EQ(a.AdapterName, "{4D36E972-E325-11CE-BFC1-08002BE10318}");
  EXPECT_EQ(a.Description, "Realtek PCIe GBE Family Controller");
  EXPECT_EQ(a.AddressLength, 6u);
  EXPECT_EQ(a.Address, std::vector<std::uint8_t>(mac, mac + 8));
  EXPECT_EQ(a.Index, 11u);
  EXPECT_EQ(a.Type, 6u);
  EXPECT_EQ(a.DhcpEnabled, 1u);
  EXPECT_EQ(a.CurrentIpAddress, "10.0.0.5");
  ASSERT_EQ(a.IpAddressList.size(), 2u);
  EXPECT_EQ(a.IpAddressList[0].IpAddress, "192.168.1.10");
  EXPECT_EQ(a.IpAddressList[0].IpMask, "255.255.255.0");
  EXPECT_EQ(a.IpAddressList[0].Context, 0x1234u);
  EXPECT_EQ(a.IpAddressList[1].IpAddress, "10.0.0.5");
  EXPECT_EQ(a.IpAddressList[1].IpMask, "255.0.0.0");
  EXPECT_EQ(a.IpAddressList[1].Context, 0x5678u);
  ASSERT_EQ(a.GatewayList.size(), 1u);
  EXPECT_EQ(a.GatewayList[0].IpAddress, "192.168.1.1");
  ASSERT_EQ(a.DhcpServer.size(), 1u);
  EXPECT_EQ(a.DhcpServer[0].IpMask, "255.255.255.255");
  EXPECT_TRUE(a.HaveWins);
  EXPECT_EQ(a.PrimaryWinsServer.at(0).IpAddress, "192.168.1.2");
  EXPECT_EQ(a.SecondaryWinsServer.at(0).IpAddress, "192.168.1.3");
  EXPECT_EQ(a.LeaseObtained, 1765000000);
  EXPECT_EQ(a.LeaseExpires, 1765086400);
  EXPECT_EQ(list[1].AdapterName, "{B2}");
  EXPECT_EQ(list[1].Index, 12u);
  // The blank-entry rule holds per adapter inside a chain, not only when the whole chain is empty.
  ExpectOneEmptyEntry(list[1].IpAddressList, "second adapter's addresses");
}

// A null first address pointer yields an empty list, unlike an empty adapter record, which yields
// one blank entry; the two entries the list held before are cleared.
TEST(ReadAddressChain, NoFirstEntryGivesEmptyList) {
  TIPAdderessStructList list(2);
  ReadAddressChain(static_cast<const TAddressRecord*>(nullptr), list);
  EXPECT_TRUE(list.empty());
}

// Fills the 16-byte address field with no terminating zero, so the reader has to stop at the
// field's end and give 16 characters. The mask field, with a zero right after 'x', gives just "x".
TEST(FixedText, StopsAtTheFieldEndWithoutTerminator) {
  TAddressRecord entry;
  std::memset(entry.IpAddress.String, '9', sizeof entry.IpAddress.String);
  std::memset(entry.IpMask.String, '\0', sizeof entry.IpMask.String);
  entry.IpMask.String[0] = 'x';
  TIPAdderessStructList list;
  ReadAddressChain(&entry, list);
  EXPECT_EQ(list.at(0).IpAddress, std::string(16, '9'));
  EXPECT_EQ(list.at(0).IpMask, "x");
}

// Per these cases, blanks and control characters below 0x20 are stripped from both ends and inner
// blanks stay. Bytes with the high bit set are left untouched, including at the ends.
TEST(TrimText, BlanksAndControlCharactersAtBothEnds) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""}, {"  \t\r\n", ""}, {" a b ", "a b"}, {"\x01name\x1f", "name"}, {"\xc0\xe4\xe0\xef", "\xc0\xe4\xe0\xef"}};
  for (const auto& c : cases) EXPECT_EQ(TrimText(c.in), c.out) << c.in;
}

// A system call scripted as a list of answers, each with the size it reports.
struct ScriptedCall {
  // One scripted reply holds three things: what the call answers, the size it reports back on
  // TooSmall, and the byte it fills the buffer with.
  struct Answer {
    BlockAnswer kind;
    std::uint32_t reportedSize;
    char fill;  // written over the whole buffer before answering
  };
  std::vector<Answer> answers;
  // Holds the size passed in on each call, so a case can check the sequence of sizes the reader
  // asked with.
  std::vector<std::uint32_t> sizesGiven;
  BlockReader Reader() {
    return [this](std::uint8_t* buffer, std::uint32_t& size) {
      // Picks the answer by call count and repeats the last answer once the script runs out. For
      // example, a one-answer TooSmall script replies TooSmall to every call.
      const Answer a = answers.at(std::min(sizesGiven.size(), answers.size() - 1));
      sizesGiven.push_back(size);
      // Fills exactly the size the caller passed, so the fill byte shows which call's data ended
      // up in the result.
      std::memset(buffer, a.fill, size);
      // Only a TooSmall answer changes the size, which is how the needed size gets reported
      // through the in-out argument.
      if (a.kind == BlockAnswer::TooSmall) size = a.reportedSize;
      return a.kind;
    };
  }
};

// Each case gives the expected sizes (starting from 100), the success flag, and the result's
// length and byte; failures give zero bytes. In "keeps growing", sizes 100, 200, 400 and 800 are
// tried and the fourth reply asks for 1600. The reader then stops after four calls and returns
// 1600 zeros. A reported size of 0, or one as large as 0xFFFFFFF0, ends the reading after the
// first call.
TEST(ReadSizedBlock, AsksAgainWithTheReportedSize) {
  struct Case {
    const char* what;
    std::vector<ScriptedCall::Answer> answers;
    std::vector<std::uint32_t> sizesGiven;
    bool filled;
    std::size_t resultSize;
    char resultByte;
  } const cases[] = {
      {"fits at once", {{BlockAnswer::Filled, 0, 'a'}}, {100}, true, 100, 'a'},
      {"grows once",
       {{BlockAnswer::TooSmall, 40000, 'x'}, {BlockAnswer::Filled, 0, 'b'}},
       {100, 40000},
       true,
       40000,
       'b'},
      {"table grew between the calls",
       {{BlockAnswer::TooSmall, 200, 'x'}, {BlockAnswer::TooSmall, 300, 'x'}, {BlockAnswer::Filled, 0, 'c'}},
       {100, 200, 300},
       true,
       300,
       'c'},
      {"no data: zero buffer of the first size", {{BlockAnswer::Failed, 0, 'x'}}, {100}, false, 100, 0},
      {"never fits: bounded, zero", {{BlockAnswer::TooSmall, 0, 'x'}}, {100}, false, 100, 0},
      {"keeps growing: bounded, zero",
       {{BlockAnswer::TooSmall, 200, 'x'},
        {BlockAnswer::TooSmall, 400, 'x'},
        {BlockAnswer::TooSmall, 800, 'x'},
        {BlockAnswer::TooSmall, 1600, 'x'}},
       {100, 200, 400, 800},
       false,
       1600,
       0},
      {"absurd size refused", {{BlockAnswer::TooSmall, 0xFFFFFFF0u, 'x'}}, {100}, false, 100, 0},
  };
  for (const Case& c : cases) {
    ScriptedCall call{c.answers, {}};
    // Starts at the opposite of the expected value, so the check proves ReadSizedBlock set it.
    bool filled = !c.filled;
    const std::vector<std::uint8_t> block = ReadSizedBlock(100, call.Reader(), filled);
    EXPECT_EQ(call.sizesGiven, c.sizesGiven) << c.what;
    EXPECT_EQ(filled, c.filled) << c.what;
    EXPECT_EQ(block, std::vector<std::uint8_t>(c.resultSize, static_cast<std::uint8_t>(c.resultByte))) << c.what;
  }
}

// Builds a byte string from a list of bytes, the form in which group identifiers are handled here.
std::string Sid(std::initializer_list<std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ContainsAdministrators, FindsTheAliasAmongManyGroups) {
  const std::string users = Sid({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 2, 0, 0});  // S-1-5-32-545
  const std::string system = Sid({1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0});                // S-1-5-18
  const std::string otherAuthority = Sid({1, 2, 0, 0, 0, 0, 0, 4, 32, 0, 0, 0, 0x20, 2, 0, 0});
  const std::string admins = Sid({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0});  // S-1-5-32-544
  EXPECT_EQ(AdministratorsSid(), admins);
  // 300 entries of 16 bytes take 4,800 bytes. The admins entry is then appended last, so a search
  // that stopped early would miss it.
  std::vector<std::string> many(300, users);  // far beyond what 1,024 bytes of group list hold
  EXPECT_FALSE(ContainsAdministrators(many));
  many.push_back(admins);
  EXPECT_TRUE(ContainsAdministrators(many));
  EXPECT_FALSE(ContainsAdministrators({}));
  // Matching needs the full bytes. The same authority with another last value, another authority
  // with the same last value, and the alias cut to its first 12 bytes all fail.
  EXPECT_FALSE(ContainsAdministrators({system, otherAuthority, admins.substr(0, 12)}));
}

// Only a single known flag maps to its name. Zero, 16 (which has no entry here), 128, combinations
// such as 3, 18 and 66, and all bits set give the unknown text.
TEST(InternetConnectionKindText, SingleKnownFlagsOnly) {
  const struct {
    std::uint32_t flags;
    const char* kind;
  } cases[] = {
      {1, "INTERNET_CONNECTION_MODEM"},
      {2, "INTERNET_CONNECTION_LAN"},
      {4, "INTERNET_CONNECTION_PROXY"},
      {8, "INTERNET_CONNECTION_MODEM_BUSY"},
      {32, "INTERNET_CONNECTION_OFFLINE"},
      {64, "INTERNET_CONNECTION_CONFIGURED"},
      {0, "INTERNET_CONNECTION_UNKNOWN"},
      {16, "INTERNET_CONNECTION_UNKNOWN"},
      {18, "INTERNET_CONNECTION_UNKNOWN"},
      {3, "INTERNET_CONNECTION_UNKNOWN"},
      {66, "INTERNET_CONNECTION_UNKNOWN"},
      {128, "INTERNET_CONNECTION_UNKNOWN"},
      {0xFFFFFFFFu, "INTERNET_CONNECTION_UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_EQ(InternetConnectionKindText(c.flags), c.kind) << c.flags;
}

// Uses real loopback sockets. The listening port reads open and the port FreePort returns reads
// closed. The listening port reads closed again once its socket is shut.
TEST(IsLocalPortOpen, OpenOnlyWithAListener) {
  loopback::TWinsock winsock;
  int listening = 0;
  const loopback::TSocket listener = loopback::Listen(listening);
  const int closed = loopback::FreePort();
  EXPECT_TRUE(IsLocalPortOpen(static_cast<std::uint16_t>(listening)));
  EXPECT_FALSE(IsLocalPortOpen(static_cast<std::uint16_t>(closed)));
  loopback::CloseSocket(listener);
  EXPECT_FALSE(IsLocalPortOpen(static_cast<std::uint16_t>(listening)));
}

// Ports handed to the scripted probes of the ProbeSideBySide tests; each test supplies its own
// probe, so no socket is opened on them.
const std::vector<std::uint16_t> kFourPorts = {42424, 42425, 42426, 42427};

TEST(ProbeSideBySide, AllFourRunAtOnceAndAnswerInTheOrderAsked) {
  // Each probe goes on only once all four have started, so probes made one
  // after another fail; the later ports answer first.
  auto started = std::make_shared<std::atomic<int>>(0);
  // The counter is held by shared pointer, so every copy of the probe, on whatever thread runs it,
  // counts into one value that lives as long as the last copy.
  const auto probe = [started](std::uint16_t port) {
    ++*started;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (*started < 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*started < 4) throw std::runtime_error("probed one after another");
    // The delay shrinks as the port grows: 42424 waits 90 ms and 42427 not at all, so answers
    // arrive in reverse order.
    std::this_thread::sleep_for(std::chrono::milliseconds(30 * (42427 - port)));
    return port % 2 == 0;
  };
  // Even ports answer true, and the result must follow the order asked despite the reversed
  // arrival.
  EXPECT_EQ(ProbeSideBySide(kFourPorts, probe, 10000), (std::vector<bool>{true, false, true, false}));
}

TEST(ProbeSideBySide, AStuckProbeAnswersClosedAtTheDeadlineTheOthersAsTheyAnswered) {
  // The probe for 42425 blocks on this gate until the test opens it, after ProbeSideBySide has
  // returned.
  struct Gate {
    std::promise<void> opened;
    std::shared_future<void> wait = opened.get_future().share();
  };
  auto gate = std::make_shared<Gate>();
  const auto start = std::chrono::steady_clock::now();
  const std::vector<bool> open = ProbeSideBySide(
      kFourPorts,
      [gate](std::uint16_t port) {
        if (port == 42425) gate->wait.wait();
        return true;
      },
      300);
  // Measured before the gate opens, so it covers only the time ProbeSideBySide took.
  const auto took = std::chrono::steady_clock::now() - start;
  gate->opened.set_value();
  // The stuck port reads false, the closed answer, while the three that answered keep true.
  EXPECT_EQ(open, (std::vector<bool>{true, false, true, true}));
  EXPECT_GE(took, std::chrono::milliseconds(290));
  // The lower bound is the 300 ms deadline less 10 ms of slack; the upper bound allows 5,000 ms of
  // scheduling delay.
  EXPECT_LT(took, std::chrono::milliseconds(300 + 5000));
  // With the gate open the stuck probe can finish. The test waits up to 5,000 ms for calls
  // abandoned at the deadline and then expects none still running, so none carry into later tests.
  AbandonedCallsEndWithin(5000);
  EXPECT_EQ(AbandonedCallsRunning(), 0u);
}

// An exception thrown by one probe reaches the caller with its message unchanged, instead of a
// result vector.
TEST(ProbeSideBySide, AProbesOwnErrorIsRaised) {
  const auto probe = [](std::uint16_t port) -> bool {
    if (port == 42426) throw std::runtime_error("no socket");
    return false;
  };
  try {
    ProbeSideBySide(kFourPorts, probe, 1000);
    // Reached only if ProbeSideBySide returned without throwing.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no socket");
  }
}

}  // namespace
}  // namespace lmr
