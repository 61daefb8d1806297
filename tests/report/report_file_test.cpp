#include "report/report_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/threads/writer_thread.h"
#include "scratch_folder.h"
#include "report/report_copy.h"
#include "report/xml_log_provider.h"
#include "test_support.h"

namespace lmr {
namespace {

using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// A file that keeps its writes and can be held, as a stalling medium is.
class HeldFile : public ReportFile {
 public:
  std::atomic<bool> held{false};
  std::string text;
  void Write(std::string_view bytes) override {
    while (held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    text.append(bytes);
  }
};

TEST(ReportFile, KeepingTheEarlierReportAsThePreviousOne) {
  ScratchFolder folder("report");
  const std::string report = folder.Path("R.xml"), previous = folder.Path("R.previous.xml");
  WriteAll(report, "earlier report");
  WriteAll(previous, "older report");
  {
    auto file = CreateReportFileKeepingPrevious(report, previous);
    file->Write("new");
    // Held by this run: a second one refuses and touches nothing.
    EXPECT_TRUE(ReportFileHeld(report));
    try {
      CreateReportFileKeepingPrevious(report, previous);
      FAIL() << "a held report was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + report);
    }
    EXPECT_EQ(ReadAll(previous), "earlier report");
  }
  EXPECT_FALSE(ReportFileHeld(report));
  EXPECT_EQ(ReadAll(report), "new");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"R.previous.xml", "R.xml"}));
}

TEST(ReportFile, AFirstRunLeavesNoPreviousReport) {
  ScratchFolder folder("report");
  CreateReportFileKeepingPrevious(folder.Path("R.xml"), folder.Path("R.previous.xml"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"R.xml"});
}

TEST(QueuedReportFile, PiecesReachTheFileInOrderWhileTheWriterIsHeldTheCallerGoesOn) {
  auto file = std::make_shared<HeldFile>();
  WriterThread writer;
  file->held = true;
  {
    TTavXMLLogProvider w(QueuedReportFile(file, writer), "R.xml");
    const int section = w.OpenNode("SystemInfo");
    w.WriteValue("Time", "1");
    w.CloseNode(section);
    EXPECT_EQ(file->text, "");  // nothing waited for the medium
  }
  file->held = false;
  ASSERT_TRUE(writer.Drain(10000));
  EXPECT_EQ(file->text,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<R.xml>\n\r"
            "<SystemInfo><Time>1</Time>\r\n</SystemInfo></R.xml>");
  EXPECT_EQ(file.use_count(), 1);  // closed on the writer after the last piece
}

// What an anonymized copy reads while the file is held: a job posted after
// the pieces sees every one of them, as the file got them.
TEST(ReportBytes, AJobAfterThePiecesSeesEachAsTheFileGotIt) {
  auto file = std::make_shared<HeldFile>();
  auto kept = std::make_shared<ReportBytes>();
  WriterThread writer;
  file->held = true;
  std::string seen;
  TTavXMLLogProvider w(QueuedReportFile(ReportFileKeepingBytes(file, kept), writer), "R.xml");
  w.WriteValue("User", "a\\b");
  writer.Post([&] { seen = kept->Copy(); });
  EXPECT_EQ(kept->Copy(), "");
  file->held = false;
  ASSERT_TRUE(writer.Drain(10000));
  EXPECT_EQ(seen, file->text);
  EXPECT_EQ(seen.substr(seen.size() - 24), "<User>a&#0092;b</User>\r\n");
}

TEST(QueuedReportFile, ACrashOnAnotherThreadClosesTheReportAfterEveryPieceAlreadyWritten) {
  auto file = std::make_shared<HeldFile>();
  WriterThread writer;
  TTavXMLLogProvider w(QueuedReportFile(file, writer), "R.xml");
  w.OpenNode("DataBaseOptions");
  file->held = true;
  w.WriteValue("MasterDB_Connected", "Yes");
  // Held past the settling bound: no end tag is written behind the held piece.
  std::thread early([&w] { w.CloseAllForCrash(20); });
  early.join();
  w.WriteValue("Late", "x");  // after the crash nothing more is taken
  file->held = false;
  ASSERT_TRUE(writer.Drain(10000));
  EXPECT_EQ(file->text,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<R.xml>\n\r"
            "<DataBaseOptions><MasterDB_Connected>Yes</MasterDB_Connected>\r\n");

  // Released within the bound: the end tags follow the last piece.
  auto second = std::make_shared<HeldFile>();
  TTavXMLLogProvider v(QueuedReportFile(second, writer), "R.xml");
  v.OpenNode("NetWork");
  second->held = true;
  v.WriteValue("Admin", "Yes");
  std::thread crash([&v] { v.CloseAllForCrash(10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  second->held = false;
  crash.join();
  EXPECT_EQ(second->text,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<R.xml>\n\r"
            "<NetWork><Admin>Yes</Admin>\r\n</NetWork></R.xml>");
}

}  // namespace
}  // namespace lmr
