/*
 * Tests two steps of reading the program's command line. SplitCommandLine breaks the line into
 * words by the Windows rules for quotes and backslashes, and ParseCommandLine turns the words into
 * RunOptions plus an error text. Good lines must give an empty error and every option field as
 * listed. Bad lines must give an error containing a given phrase while still reporting whether
 * /auto was read.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace lmr {
namespace {

TEST(SplitCommandLine, QuotesAndBackslashesAsWindowsProgramsReadThem) {
  // A line of only blanks and tabs gives no words, while a pair of quotes gives one empty word.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"/auto  /server:C:\\a", {"/auto", "/server:C:\\a"}},
      {"/server:\"C:\\Program Files\\Lumaro\\Server\"", {"/server:C:\\Program Files\\Lumaro\\Server"}},
      {"\"/client:C:\\My Client\" /auto", {"/client:C:\\My Client", "/auto"}},
      {"/out:\"D:\\Отчёты школы\"", {"/out:D:\\Отчёты школы"}},
      {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},           // backslashes before no quote stay
      {"\"a\\\\\" b", {"a\\", "b"}},                 // 2n before a quote: n, and the quote closes
      {"\"C:\\a b\\\" /auto", {"C:\\a b\" /auto"}},  // 2n+1: a literal quote, the quote stays open
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
  };
  // The line is printed with a failing case, so a table entry can be found from the output.
  for (const auto& [line, words] : cases) EXPECT_EQ(SplitCommandLine(line), words) << line;
}

TEST(ParseCommandLine, GoodLines) {
  struct Case {
    const char* line;
    // Initialized in the order automatic, usage, server, client, out, anonymize, as the checks
    // below compare them.
    RunOptions want;
  };
  // Switches may start with '/' or '-', ignore case and come in any order. A quoted folder keeps
  // its blanks. "/?" sets usage even beside switches that are otherwise errors.
  const Case cases[] = {
      {"", {}},
      {"/auto /server:C:\\S /client:C:\\C", {true, false, "C:\\S", "C:\\C", "", false}},
      {"-AUTO -Server:C:\\S -CLIENT:C:\\C -Out:D:\\r -Anonymize", {true, false, "C:\\S", "C:\\C", "D:\\r", true}},
      {"/auto /server:\"C:\\Program Files\\S\" /client:\"C:\\Program Files\\C\" /out:\"\\\\host\\share\\a b\"",
       {true, false, "C:\\Program Files\\S", "C:\\Program Files\\C", "\\\\host\\share\\a b", false}},
      {"/client:C:\\C /auto /server:C:\\S", {true, false, "C:\\S", "C:\\C", "", false}},
      {"/out:D:\\r", {false, false, "", "", "D:\\r", false}},
      {"/?", {false, true, "", "", "", false}},
      {"/auto /? /nonsense", {true, true, "", "", "", false}},  // the usage, whatever else
  };
  for (const Case& c : cases) {
    const ParsedCommandLine p = ParseCommandLine(c.line);
    // No good line may leave an error.
    EXPECT_EQ(p.error, "") << c.line;
    EXPECT_EQ(p.options.automatic, c.want.automatic) << c.line;
    EXPECT_EQ(p.options.usage, c.want.usage) << c.line;
    EXPECT_EQ(p.options.serverFolder, c.want.serverFolder) << c.line;
    EXPECT_EQ(p.options.clientFolder, c.want.clientFolder) << c.line;
    EXPECT_EQ(p.options.outFolder, c.want.outFolder) << c.line;
    EXPECT_EQ(p.options.anonymize, c.want.anonymize) << c.line;
  }
}

TEST(ParseCommandLine, BadLinesSayWhyAndWhetherTheRunWasAutomatic) {
  struct Case {
    const char* line;
    const char* why;  // a part of the error
    // The value of automatic as parsing left it. "/auto:yes" and "/automatic" are not the bare
    // switch, so they leave it false.
    bool automatic;
  };
  const Case cases[] = {
      {"/auto", "needs both", true},
      {"/auto /server:C:\\S", "needs both", true},
      {"/auto /client:C:\\C", "needs both", true},
      {"/server:C:\\S /client:C:\\C", "add /auto", false},
      {"/auto /server: /client:C:\\C", "the folder is missing", true},
      {"/auto /server /client:C:\\C", "the folder is missing", true},
      {"/auto /server:a /server:b /client:C:\\C", "given twice", true},
      {"/auto /server:a /client:b /out:c /out:d", "given twice", true},
      {"/auto /server:a /client:b /anonymize -anonymize", "given twice", true},
      {"/auto /server:a /client:b /verbose", "unknown switch: /verbose", true},
      {"/auto /server:a /client:b extra", "unexpected argument: extra", true},
      {"/auto /server:a /client:b /", "unknown switch: /", true},
      {"/auto:yes /server:a /client:b", "takes no value", false},
      {"/auto /server:a /client:b /anonymize:1", "takes no value", true},
      {"/auto /server:\"C:\\a b\\\" /client:b", "no quotation mark", true},
      {"/automatic /server:a /client:b", "unknown switch", false},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine p = ParseCommandLine(c.line);
    // Only a phrase is looked for, so the rest of the message's wording is free.
    EXPECT_NE(p.error.find(c.why), std::string::npos) << c.line << " -> " << p.error;
    EXPECT_EQ(p.options.automatic, c.automatic) << c.line;
  }
}

}  // namespace
}  // namespace lmr
