/*
 * Tests the XML report writer by comparing its bytes with exact expected text. The text is either
 * read back from a real file or captured through two test doubles of ReportFile: one keeps each
 * Write call as its own string, the other appends into a string whose room is reserved beforehand.
 * A replaced global operator new counts every allocation, so the crash-closing path can be shown
 * to allocate nothing. The tests cover the header and root element, the node stack that OpenNode
 * fills and CloseNode unwinds, name mending, failure to create the file, exclusive holding of the
 * file, and well-formedness under arbitrary bytes.
 */
#include "report/xml_log_provider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/text/text1251.h"
#include "test_support.h"

// Every allocation of this test program is counted, to show that closing
// after a crash allocates nothing.
namespace {
// Bumped by the replacement operator new and compared before and after CloseAllForCrash.
std::size_t g_allocations = 0;
}

// Replaces the global allocation function for the whole test program. A zero-size request asks
// malloc for one byte, so a usable non-null pointer still comes back.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc, so both deletes release it with free; the sized form ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace lmr {
namespace {

// Records each write call separately, to show one write per piece.
class RecordingFile : public ReportFile {
 public:
  explicit RecordingFile(std::vector<std::string>* writes) : writes_(writes) {}
  // Each call becomes its own vector entry, so the expected vector shows exactly how the writer
  // split its output.
  void Write(std::string_view bytes) override { writes_->emplace_back(bytes); }

 private:
  std::vector<std::string>* writes_;
};

// Appends to a text whose room is reserved beforehand, so writing allocates nothing.
class ReservedFile : public ReportFile {
 public:
  explicit ReservedFile(std::string* text) : text_(text) {}
  // The append stays inside the reserved capacity while the total stays under it, so no allocation
  // is counted.
  void Write(std::string_view bytes) override { text_->append(bytes.data(), bytes.size()); }

 private:
  std::string* text_;
};

// Every report starts with this declaration, then "\n\r", the root start tag and "\n\r" again,
// whereas value lines end in "\r\n".
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";

TEST(TTavXMLLogProvider, WorkedExampleIsByteExact) {
  const std::string file = "LMRTSWizard.xml";
  {
    TTavXMLLogProvider w(file);
    // OpenNode returns the new node's index on the stack: 0 for the outermost, then 1 and 2 for
    // the nested ones.
    EXPECT_EQ(w.OpenNode("SystemInfo"), 0);
    w.WriteValue("Time", Utf8To1251("9.12 2026г 14:5:7:31"));
    EXPECT_EQ(w.OpenNode("HardDrives"), 1);
    EXPECT_EQ(w.OpenNode("Drive0"), 2);
    w.WriteValue("Name", "C:\\");
    w.WriteValue("InfoEx", "a  <b> & c");
    // Closes Drive0 and then HardDrives, leaving SystemInfo at index 0 for the next call.
    w.CloseNode(1);
    w.CloseNode(0);
  }
  // Start tags carry no line end and each value element ends in "\r\n". The backslash becomes
  // &#0092; and '&' becomes &#0038;. The double blank shrinks to one, and the root end tag has no
  // line end after it.
  const std::string expected =
      std::string(kDecl) + "\n\r<LMRTSWizard.xml>\n\r" + "<SystemInfo><Time>9.12 2026\xE3 14:5:7:31</Time>\r\n" +
      "<HardDrives><Drive0><Name>C:&#0092;</Name>\r\n" + "<InfoEx>a &lt;b&gt; &#0038; c</InfoEx>\r\n" +
      "</Drive0></HardDrives></SystemInfo></LMRTSWizard.xml>";
  EXPECT_EQ(test::ReadAll(file), expected);
}

TEST(TTavXMLLogProvider, OlderReportIsReplacedAndOpenElementsStayOpen) {
  const std::string file = "Header.xml";
  // None of the 5000 bytes survive, so the writer truncates the older file rather than overwriting
  // it in place.
  test::WriteAll(file, std::string(5000, 'x'));
  {
    TTavXMLLogProvider w(file);
    w.OpenNode("Open");  // left open: destruction does not close it
  }
  // Only the root end tag is added at destruction, so Open has no end tag.
  EXPECT_EQ(test::ReadAll(file), std::string(kDecl) + "\n\r<Header.xml>\n\r<Open></Header.xml>");
}

TEST(TTavXMLLogProvider, OnePieceOneWriteAndStackRules) {
  std::vector<std::string> writes;
  {
    TTavXMLLogProvider w(std::make_unique<RecordingFile>(&writes), "dir\\R.xml");
    // An empty name is not pushed, which is why A below still gets index 0.
    EXPECT_EQ(w.OpenNode(""), 0);  // writes nothing
    // Nothing is written for a value with an empty name; the expected vector has no piece for it.
    w.WriteValue("", "lost");
    EXPECT_EQ(w.OpenNode("A"), 0);
    EXPECT_EQ(w.OpenNode("B"), 1);
    EXPECT_EQ(w.OpenNode("C"), 2);
    w.CloseNode(3);   // outside the stack
    w.CloseNode(-1);  // outside the stack
    // An empty value still writes both tags, in one piece.
    w.WriteValue("Empty", "");
    w.CloseNode(1);  // closes C then B
    // After the unwind only A is left, so D gets index 1.
    EXPECT_EQ(w.OpenNode("D"), 1);
    w.CloseNode(0);
  }
  // The root is named by the file name after its last backslash. The declaration and the root
  // start tag, with their line breaks, are one piece.
  const std::vector<std::string> expected = {std::string(kDecl) + "\n\r<R.xml>\n\r",
                                             "<A>",
                                             "<B>",
                                             "<C>",
                                             "<Empty></Empty>\r\n",
                                             "</C>",
                                             "</B>",
                                             "<D>",
                                             "</D>",
                                             "</A>",
                                             "</R.xml>"};
  EXPECT_EQ(writes, expected);
}

TEST(TTavXMLLogProvider, NamesThatAreNotXmlNamesAreMended) {
  std::vector<std::string> writes;
  {
    TTavXMLLogProvider w(std::make_unique<RecordingFile>(&writes), "My Wizard.xml");
    // Each '<' is replaced by '_' in both the element name and the value's name; i is 0 here.
    int i = w.OpenNode("Exist_a<b");
    w.WriteValue("a<b_Connected", "Yes");
    w.CloseNode(i);
  }
  // The blank in the file name becomes '_' in the root tag.
  EXPECT_EQ(writes[0], std::string(kDecl) + "\n\r<My_Wizard.xml>\n\r");
  EXPECT_EQ(writes[1], "<Exist_a_b>");
  EXPECT_EQ(writes[2], "<a_b_Connected>Yes</a_b_Connected>\r\n");
  EXPECT_EQ(writes[3], "</Exist_a_b>");
  EXPECT_EQ(writes[4], "</My_Wizard.xml>");
}

TEST(TTavXMLLogProvider, ClosingAfterACrashEndsEveryOpenElementWithoutAllocating) {
  std::string text;
  // 4096 bytes is far more than this report needs, so no append grows the string.
  text.reserve(4096);
  {
    TTavXMLLogProvider w(std::make_unique<ReservedFile>(&text), "My Wizard.xml");
    w.OpenNode("NetWork");
    w.WriteValue("Admin", "Yes");
    w.OpenNode("Exist_a:b");
    w.OpenNode("Ports");
    // Sampled after all the setup, so only allocations made inside CloseAllForCrash are seen.
    const std::size_t before = g_allocations;
    // Writes the end tags of Ports, Exist_a_b and NetWork, then the root's end tag.
    w.CloseAllForCrash(0);
    EXPECT_EQ(g_allocations, before);
    // Nothing after it: not a late value, not a closing, not a second end.
    w.WriteValue("Late", "x");
    w.CloseNode(0);
    w.CloseAllForCrash(0);
  }
  // The colon in "Exist_a:b" comes out as '_'.
  EXPECT_EQ(text, std::string(kDecl) + "\n\r<My_Wizard.xml>\n\r<NetWork><Admin>Yes</Admin>\r\n<Exist_a_b><Ports>" +
                      "</Ports></Exist_a_b></NetWork></My_Wizard.xml>");
}

// The folder does not exist, so constructing the writer throws; the message is the fixed prefix
// plus the path as passed.
TEST(TTavXMLLogProvider, CreationFailureNamesTheFile) {
  const std::string file = "no_such_folder/R.xml";
  try {
    TTavXMLLogProvider w(file);
    FAIL() << "created";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + file);
  }
}

TEST(TTavXMLLogProvider, FileIsHeldWhileTheWriterLives) {
  const std::string file = "Held.xml";
  {
    TTavXMLLogProvider first(file);
    first.WriteValue("Kept", "1");
    EXPECT_THROW(TTavXMLLogProvider second(file), std::runtime_error);
#ifdef _WIN32
    // Share mode 0: not even a reader gets in.
    EXPECT_FALSE(std::ifstream(file, std::ios::binary).is_open());
#endif
  }
  // The first writer's content is whole after the second writer failed to open the file.
  EXPECT_EQ(test::ReadAll(file), std::string(kDecl) + "\n\r<Held.xml>\n\r<Kept>1</Kept>\r\n</Held.xml>");
}

// The report must stay well-formed whatever the values hold.
TEST(TTavXMLLogProvider, ReportWithHostileValuesIsWellFormed) {
  const std::string file = "Hostile.xml";
  {
    TTavXMLLogProvider w(file);
    int s = w.OpenNode("Section");
    std::string all;
    // Every byte value from 1 to 255; the zero byte is left out.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    w.WriteValue("AllBytes", all);
    // End tags, an attribute, an entity, a CDATA end and a comment start must all come out as
    // text, not markup.
    w.WriteValue("Markup", "</Section><x a=\"1\">&amp;]]><!--");
    w.WriteValue("Exist_a<b&c", "name from outside");
    w.WriteValue("Cyr", Utf8To1251("Ошибка: нет доступа\r\n"));
    w.CloseNode(s);
  }
#ifndef _WIN32
  // xmllint is a host tool; the Windows build writes the same bytes.
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
#endif
}

}  // namespace
}  // namespace lmr
