// The in-memory registry and its .reg text reader, the access rights a key
// grants, and the typed reads that raise on a value of the wrong type.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/registry/registry.h"

namespace lmr {
namespace {

// The key path every test writes and reads, without its hive; the expected error text in
// WrongTypeRaisesNamingKeyAndValue shows the reader putting HKEY_LOCAL_MACHINE in front of it.
const char kKey[] = "SOFTWARE\\Vendor\\Thing";

TEST(RegistryReader, ReadsTypedValuesOfAnImportedKey) {
  TMemoryRegistry registry;
  // The text mixes escapes the reader has to undo: doubled backslashes and escaped quotes inside a
  // string, an empty string, a dword of all ones, and a hex value whose bytes go on to the next
  // line after a trailing backslash.
  registry.Import(
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Thing]\r\n"
      "\"Folder\"=\"C:\\\\Program Files\\\\Say \\\"hi\\\"\"\r\n"
      "\"Empty\"=\"\"\r\n"
      "\"Count\"=dword:ffffffff\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"Multi\"=hex(7):41,00,00,00\r\n");
  TRegistryReader key(registry, "software\\vendor\\THING");  // keys match without case, as on Windows
  ASSERT_TRUE(key.IsOpen());
  EXPECT_EQ(key.ReadString("Folder"), "C:\\Program Files\\Say \"hi\"");
  EXPECT_EQ(key.ReadString("Empty"), "");
  // The dword ffffffff reads back as -1, so ReadInteger gives the 32-bit pattern as a signed
  // value; the name "count" also finds "Count", so value names match without case too.
  EXPECT_EQ(key.ReadInteger("count"), -1);
  // HasValue is true for hex and hex(7) values that are never read here; only an absent name gives
  // false.
  EXPECT_TRUE(key.HasValue("Blob"));
  EXPECT_TRUE(key.HasValue("Multi"));
  EXPECT_FALSE(key.HasValue("Missing"));
}

// Lists of strings under both .reg headers, and the names of a key's values as
// stored (the firewall's rules are found by listing them).
TEST(RegistryReader, ReadsListsOfStringsAndNamesTheValues) {
  TMemoryRegistry registry;
  registry.Import(
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Thing]\r\n"
      "\"Protocols\"=hex(7):74,63,70,00,6e,70,00,\\\r\n"
      "  ca,00,00\r\n"
      "\"None\"=hex(7):00,00\r\n"
      "\"Rule {1}\"=\"v2.10|Action=Allow|\"\r\n");
  // A second Import adds to the same registry instead of replacing it, since kKey is still found
  // afterwards, and shows that the REGEDIT4 header decodes hex(7) as the version 5 header does.
  registry.Import(
      "REGEDIT4\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Old]\r\n"
      "\"List\"=hex(7):74,63,70,00,ca,00,00\r\n");
  TRegistryReader key(registry, kKey);
  EXPECT_EQ(key.ReadStrings("Protocols"), (std::vector<std::string>{"tcp", "np", "\xCA"}));  // К in windows-1251
  // A hex(7) value holding only its terminator gives an empty list, not a list with one empty
  // string.
  EXPECT_TRUE(key.ReadStrings("None").empty());
  // A plain string value is not a list: ReadStrings raises instead of wrapping it as one item.
  EXPECT_THROW(key.ReadStrings("Rule {1}"), std::runtime_error);
  EXPECT_EQ(TRegistryReader(registry, "SOFTWARE\\Vendor\\Old").ReadStrings("List"),
            (std::vector<std::string>{"tcp", "\xCA"}));
  // ValueNames promises no order, so the names are sorted before they are compared.
  const std::unique_ptr<TRegistryKey> open = registry.OpenKey(kKey, kKeyRead);
  ASSERT_NE(open, nullptr);
  std::vector<std::string> names = open->ValueNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"None", "Protocols", "Rule {1}"}));
}

TEST(RegistryReader, RejectsUnreadableRegText) {
  // Each text must fail Import on its own: a hive other than HKEY_LOCAL_MACHINE, a value before
  // any key header, a value line whose quotes are broken, a short dword, and a qword type.
  for (const char* text : {"[HKEY_CURRENT_USER\\Software]\n", "\"Orphan\"=\"value before any key\"\n",
                           "[HKEY_LOCAL_MACHINE\\K]\n\"Open=\"x\n", "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=dword:12\n",
                           "[HKEY_LOCAL_MACHINE\\K]\n\"V\"=qword:1\n"}) {
    // Each text gets a fresh registry, so nothing a text imports can affect the next one.
    TMemoryRegistry registry;
    EXPECT_THROW(registry.Import(text), std::runtime_error) << text;
  }
}

TEST(RegistryReader, WrongTypeRaisesNamingKeyAndValue) {
  TMemoryRegistry registry;
  registry.SetString(kKey, "Text", "2");
  registry.SetInteger(kKey, "Number", 2);
  registry.SetOther(kKey, "Blob");
  TRegistryReader key(registry, kKey);
  // Each case pairs a value with a read of the wrong type and with the words the error message
  // must end with.
  struct Case {
    const char* name;
    bool asInteger;
    const char* kind;
  };
  for (const Case& c : {Case{"Text", true, "a 4-byte integer"}, Case{"Blob", true, "a 4-byte integer"},
                        Case{"Number", false, "a string"}, Case{"Blob", false, "a string"}}) {
    try {
      if (c.asInteger) {
        key.ReadInteger(c.name);
      } else {
        key.ReadString(c.name);
      }
      ADD_FAILURE() << c.name << " read without error";
    } catch (const std::runtime_error& e) {
      // The message names both the value and the full key, hive included.
      EXPECT_EQ(std::string(e.what()), std::string("Registry value \"") + c.name +
                                           "\" of key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Thing\" is not " +
                                           c.kind);
    }
  }
}

TEST(RegistryReader, OpensForReadingAKeyThatRefusesFullAccess) {
  TMemoryRegistry registry;
  // The key grants only kKeyRead, so the all-access open below is refused.
  registry.AddKey(kKey, kKeyRead);
  registry.SetInteger(kKey, "Number", 7);
  EXPECT_EQ(registry.OpenKey(kKey, 0xF003F /* KEY_ALL_ACCESS */), nullptr);
  // The reader still opens the key, so it asks only for rights the read-only key grants.
  TRegistryReader key(registry, kKey);
  ASSERT_TRUE(key.IsOpen());
  EXPECT_EQ(key.ReadInteger("Number"), 7);
}

TEST(RegistryReader, AbsentKeyHasNoValues) {
  TMemoryRegistry registry;
  TRegistryReader key(registry, kKey);
  // A missing key is not an error: the reader is simply not open, and HasValue gives false.
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.HasValue("Number"));
}

}  // namespace
}  // namespace lmr
