/*
 * Turns the wizard's argument text into RunOptions or a refusal. SplitCommandLine breaks the text
 * into words by the Windows quoting rules, then ParseCommandLine reads each word as a switch. A
 * first pass only looks for /auto; a second fills the options and keeps the first error met. After
 * the words, /? clears any error; otherwise /auto is checked against the two folders.
 */
#include "shell/command_line.h"

namespace lmr {
namespace {

// ASCII only: bytes of UTF-8 letters outside A to Z pass unchanged, so switch names match only
// their ASCII spellings.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A folder switch's value: given once, not empty, and without a quote (what
// is left of a closing quote after a trailing backslash: "C:\a b\").
std::string FolderValue(const std::string& word, const std::string& name, const std::string& value,
                        const std::string& already) {
  // Returns an empty text when the value is accepted, else the first reason met; a slot that
  // already holds a folder is refused before its new value is looked at.
  if (!already.empty()) return "/" + name + " is given twice";
  if (value.empty()) return word + ": the folder is missing (/" + name + ":<folder>)";
  // For /client:"C:\a b\" the splitter turns \" into a literal quote, and the word becomes
  // /client:C:\a b" with the quote left in the value, which this check catches.
  if (value.find('"') != std::string::npos) {
    return word +
           ": a folder holds no quotation mark; end a quoted folder without a backslash, "
           "as in /" +
           name + ":\"C:\\My folder\"";
  }
  return std::string();
}

}  // namespace

const char kUsageText[] =
    "LMRTSWizard.exe\n"
    "    окно мастера / the wizard's window\n"
    "LMRTSWizard.exe /auto /server:<папка> /client:<папка> [/out:<папка>] [/anonymize]\n"
    "    проверка без кнопок, для сценариев и заданий планировщика /\n"
    "    a run without buttons, for scripts and scheduled tasks\n"
    "\n"
    "/server, /client  папки сервера и клиента \"Люмаро\" / the product's server and client folders\n"
    "/out              куда записать отчёт и сводку (иначе текущая папка) /\n"
    "                  where the report and the summary go (else the current folder)\n"
    "/anonymize        также обезличенная копия / also an anonymized copy\n"
    "\n"
    "Пароль SA: пустой, затем переменная LMRTSWIZARD_SA_PASSWORD /\n"
    "SA password: the empty one, then the variable LMRTSWIZARD_SA_PASSWORD\n"
    "Коды выхода / exit codes: 0 ok, 1 warnings, 2 errors, 3 a stage ended by an error, 4 not started\n";

std::vector<std::string> SplitCommandLine(std::string_view arguments) {
  std::vector<std::string> words;
  std::string word;
  // Whether a word ends is decided by inWord rather than by word being empty, so a bare "" still
  // yields an empty word.
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < arguments.size();) {
    const char c = arguments[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      std::size_t n = 0;
      while (i < arguments.size() && arguments[i] == '\\') ++n, ++i;
      // Example: three backslashes then a quote give one backslash and a literal quote; two give
      // one backslash and leave the quote to open or close quoting below.
      if (i < arguments.size() && arguments[i] == '"') {
        word.append(n / 2, '\\');
        if (n % 2 == 1) {
          word += '"';
          ++i;
        }
      } else {
        // Backslashes not followed by a quote are kept as typed, so C:\dir\x keeps both of them.
        word.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes, a doubled quote is one literal quote.
      if (quoted && i + 1 < arguments.size() && arguments[i + 1] == '"') {
        word += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    word += c;
    ++i;
  }
  // The last word has no blank after it to end it.
  if (inWord) words.push_back(word);
  return words;
}

ParsedCommandLine ParseCommandLine(std::string_view arguments) {
  ParsedCommandLine parsed;
  RunOptions& o = parsed.options;
  const std::vector<std::string> words = SplitCommandLine(arguments);
  for (const std::string& word : words) {
    // A pass of its own, so `automatic` holds even when an earlier word is refused; "/auto:x" does
    // not count, since the word must be five characters.
    if (word.size() == 5 && (word[0] == '/' || word[0] == '-') && Lower(word.substr(1)) == "auto") o.automatic = true;
  }
  // Only the first reason is kept; the loop goes on so the options still fill as far as they can.
  auto refuse = [&parsed](const std::string& why) {
    if (parsed.error.empty()) parsed.error = why;
  };
  for (const std::string& word : words) {
    // An empty word, from "" on the line, is refused here too.
    if (word.empty() || (word[0] != '/' && word[0] != '-')) {
      refuse("unexpected argument: " + word);
      continue;
    }
    const std::size_t colon = word.find(':');
    // The first colon splits name from value, so "/Server:C:\x" gives the name "server" and the
    // value "C:\x".
    const std::string name = Lower(word.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? word.substr(colon + 1) : std::string();
    if (name == "?" || name == "auto" || name == "anonymize") {
      if (hasValue) {
        refuse(word + ": /" + name + " takes no value");
        continue;
      }
      if (name == "?") o.usage = true;
      if (name == "anonymize") {
        if (o.anonymize) refuse("/anonymize is given twice");
        o.anonymize = true;
      }
      continue;
    }
    std::string* folder = name == "server"   ? &o.serverFolder
                          : name == "client" ? &o.clientFolder
                          : name == "out"    ? &o.outFolder
                                             : nullptr;
    if (!folder) {
      refuse("unknown switch: " + word);
      continue;
    }
    // The current value of the slot is passed in so that a repeated folder switch is refused.
    const std::string why = FolderValue(word, name, value, *folder);
    if (!why.empty()) {
      refuse(why);
      continue;
    }
    *folder = value;
  }
  // Checked after every word, so "/? /bogus" still shows the usage with no error.
  if (o.usage) {
    // "/?" asks for the usage, whatever else the line holds.
    parsed.error.clear();
    return parsed;
  }
  if (!parsed.error.empty()) return parsed;
  // With /auto both folders are needed; without it neither may be given. /out alone is not checked
  // here.
  if (o.automatic && (o.serverFolder.empty() || o.clientFolder.empty())) {
    refuse("/auto needs both /server:<folder> and /client:<folder>");
  } else if (!o.automatic && !(o.serverFolder.empty() && o.clientFolder.empty())) {
    refuse("/server and /client are for a run without buttons: add /auto");
  }
  return parsed;
}

}  // namespace lmr
