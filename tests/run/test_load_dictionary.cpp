// Dictionary loading as the main window does it, over real files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "engine/engine.h"
#include "headless_window.h"
#include "run/generation_run.h"
#include "run/rank.h"
#include "test_support.h"

namespace kl {
namespace {

using ::testing::ElementsAre;
using Message = HeadlessWindow::Message;
using MessageKind = HeadlessWindow::MessageKind;

// Loads dictionaries from real files in a temporary folder and checks the places where a load
// shows its result: the window's messages and status panel, the engine's words and the returned
// error. GoogleTest builds a new fixture for each test, so no words or messages carry over. The
// parameterized and names-list fixtures derive from this one.
class LoadDictionaryTest : public ::testing::Test {
protected:
  test::TempDir dir;
  Engine engine;
  HeadlessWindow window;
};

// A missing file is told to the user through the window, while the returned optional stays empty;
// a failed read is what fills it.
TEST_F(LoadDictionaryTest, MissingFileShowsTheSettingAndKeepsThePanel) {
  const auto error = LoadDictionary(engine, dir.Folder(), "puuttuu.dic", window);
  EXPECT_FALSE(error.has_value());
  EXPECT_THAT(window.Messages(),
              ElementsAre(Message{MessageKind::Plain,
                                  "Sanastotiedostoa ei l\xF6ydy! Aseta uusi sanasto asetuksista.\r"
                                  "(Nykyinen asetus: puuttuu.dic)"}));
  // The window shows this English text until a load writes to the panel. An empty dictionary would
  // give "0 sanaa muistissa" instead.
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "0 words loaded");
  EXPECT_EQ(engine.WordCount(), 0);
  // The pump comes first, before the file is looked at.
  EXPECT_EQ(window.Log().front(), "PumpEvents()");
  EXPECT_EQ(window.PumpCount(), 1);
}

// The name exists on disk but is a folder, so a check for mere existence would go on to read it.
TEST_F(LoadDictionaryTest, FolderCountsAsMissing) {
  std::filesystem::create_directory(dir.Path() / "kansio.dic");
  LoadDictionary(engine, dir.Folder(), "kansio.dic", window);
  EXPECT_THAT(window.Messages(),
              ElementsAre(Message{MessageKind::Plain, DictionaryNotFoundMessage("kansio.dic")}));
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "0 words loaded");
}

// A dictionary chosen from another folder is kept by its full path, which
// names the file wherever the program lies; a bare name stays in the
// program's folder.
TEST_F(LoadDictionaryTest, FullPathSettingNamesTheFileItself) {
  test::TempDir elsewhere;
  const std::string file = elsewhere.Write("sanat.dic", "talo\r\nsika\r\n");
  ASSERT_TRUE(IsFullPath(file));
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), file, window).has_value());
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(engine.WordCount(), 2);
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "2 sanaa muistissa");

  // Gone from there: the not-found message names the setting, the full path.
  const std::string gone = elsewhere.Folder() + "poistettu.dic";
  HeadlessWindow again;
  Engine empty;
  LoadDictionary(empty, dir.Folder(), gone, again);
  EXPECT_THAT(again.Messages(), ElementsAre(Message{MessageKind::Plain, DictionaryNotFoundMessage(gone)}));
}

TEST(DictionaryPathTest, JoinsANameAndKeepsAFullPath) {
  EXPECT_FALSE(IsFullPath("suomi.dic"));
  EXPECT_FALSE(IsFullPath("sanat/omat.dic"));
  EXPECT_FALSE(IsFullPath(""));
#ifdef _WIN32
  EXPECT_TRUE(IsFullPath("C:\\sanat\\omat.dic"));
  EXPECT_TRUE(IsFullPath("d:/sanat/omat.dic"));
  EXPECT_TRUE(IsFullPath("\\\\palvelin\\sanat\\omat.dic"));
  EXPECT_FALSE(IsFullPath("C:omat.dic"));  // relative to the drive's own folder
  EXPECT_EQ(DictionaryPath("C:\\Ohjelma\\", "C:\\sanat\\omat.dic"), "C:\\sanat\\omat.dic");
  EXPECT_EQ(DictionaryPath("C:\\Ohjelma\\", "suomi.dic"), "C:\\Ohjelma\\suomi.dic");
#else
  EXPECT_TRUE(IsFullPath("/home/anna/omat.dic"));
  EXPECT_EQ(DictionaryPath("/opt/kirjainlaari/", "/home/anna/omat.dic"), "/home/anna/omat.dic");
  EXPECT_EQ(DictionaryPath("/opt/kirjainlaari/", "suomi.dic"), "/opt/kirjainlaari/suomi.dic");
  EXPECT_EQ(DictionaryPath("/opt/kirjainlaari/", "/home/\xE4iti.dic"), "/home/\xC3\xA4iti.dic");
#endif
}

struct LoadedCase {
  const char* name;
  std::string bytes;
  const char* panel;
};
void PrintTo(const LoadedCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadedTest : public LoadDictionaryTest, public ::testing::WithParamInterface<LoadedCase> {};

TEST_P(LoadedTest, ReportsTheWordCount) {
  dir.Write("suomi.dic", GetParam().bytes);
  const auto error = LoadDictionary(engine, dir.Folder(), "suomi.dic", window);
  EXPECT_FALSE(error.has_value());
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(window.StatusText(kStatusPanelWords), GetParam().panel);
  EXPECT_EQ(window.PumpCount(), 1);
}

// Blank lines are not counted and the last line needs no line end, so the first case gives 3
// words. In Utf8CrLf the omega has no place in code page 1252, so its word is skipped: 1 loaded, 1
// skipped. In Cp1252Lf the byte E4 followed by "i" is not valid UTF-8, so the file is read as code
// page 1252 and gets no UTF-8 note.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadedTest,
    ::testing::Values(LoadedCase{"ThreeWords", "Talo\r\nkissa\r\n\r\nAUTO", "3 sanaa muistissa"},
                      LoadedCase{"ZeroBytes", "", "0 sanaa muistissa"},
                      LoadedCase{"OnlyEmptyLines", "\r\n\r\n", "0 sanaa muistissa"},
                      LoadedCase{"LfLineEnds", "talo\nkissa\n", "2 sanaa muistissa (LF-rivinvaihdot)"},
                      LoadedCase{"Utf8CrLf", "\xC3\xA4iti\r\n\xCE\xA9\r\n",
                                 "1 sanaa muistissa (UTF-8, 1 ohitettu)"},
                      LoadedCase{"Utf8Lf", "\xC3\xA4iti\nkissa\n",
                                 "2 sanaa muistissa (UTF-8, LF-rivinvaihdot, 0 ohitettu)"},
                      LoadedCase{"Cp1252Lf", "\xE4iti\nkissa\n", "2 sanaa muistissa (LF-rivinvaihdot)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadDictionaryTest, SettingMayNameASubfolder) {
  std::filesystem::create_directory(dir.Path() / "sanastot");
  dir.Write("sanastot/oma.dic", "a\r\nb\r\n");
  LoadDictionary(engine, dir.Folder(), "sanastot/oma.dic", window);
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "2 sanaa muistissa");
}

TEST_F(LoadDictionaryTest, SettingWithFinnishLettersNamesTheFileOnDisk) {
  // The setting holds code page 1252 ("\xE4" is "ä"); the file system here
  // spells the same name in UTF-8.
  dir.Write("s\xC3\xA4\xC3\xA4nn\xC3\xB6t.dic", "a\r\nb\r\nc\r\n");
  LoadDictionary(engine, dir.Folder(), "s\xE4\xE4nn\xF6t.dic", window);
  // Passing the setting's bytes on unconverted would name a different file and bring up the
  // not-found message.
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "3 sanaa muistissa");
}

#ifndef _WIN32
// A large dictionary's prepared form goes to $XDG_CACHE_HOME/kirjainlaari, and
// the next start reads it from there with the same words and panel text.
TEST_F(LoadDictionaryTest, LargeDictionaryIsPreparedInTheUsersCacheFolder) {
  // The cache goes inside the test's own folder, so the user's real cache is neither read nor
  // changed.
  const std::filesystem::path cache = dir.Path() / "valimuisti";
  const char* before = std::getenv("XDG_CACHE_HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer is only
  // compared with null.
  const std::string saved = before != nullptr ? before : "";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  std::string bytes;
  for (int i = 0; i < 30'000; ++i) bytes += "sana" + std::to_string(i) + "\n";
  dir.Write("suuri.dic", bytes);
  LoadDictionary(engine, dir.Folder(), "suuri.dic", window);
  const std::string panel = window.StatusText(kStatusPanelWords);
  EXPECT_EQ(panel, "30000 sanaa muistissa (LF-rivinvaihdot)");
  ASSERT_TRUE(std::filesystem::is_directory(cache / "kirjainlaari"));
  EXPECT_FALSE(std::filesystem::is_empty(cache / "kirjainlaari"));
  // A new engine and window stand for the next start, so their words and panel text come from this
  // second load alone.
  Engine next;
  HeadlessWindow nextWindow;
  LoadDictionary(next, dir.Folder(), "suuri.dic", nextWindow);
  EXPECT_EQ(nextWindow.StatusText(kStatusPanelWords), panel);
  ASSERT_EQ(next.WordCount(), engine.WordCount());
  EXPECT_EQ(next.Word(29'999), "sana29999");
  // An unset variable and an empty one both leave saved empty, so the pointer decides which state
  // is put back.
  if (before != nullptr) {
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}
#endif

TEST_F(LoadDictionaryTest, ReadErrorIsReturnedWithoutTouchingThePanel) {
  // /proc/self/mem is a regular file that opens but cannot be read from its
  // start: a read error even for root, who may open any file.
  if (!std::filesystem::is_regular_file("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  const auto error = LoadDictionary(engine, "/proc/self/", "mem", window);
  // Unlike a missing file, a failed read comes back as a value with a code and a text, and the
  // window gets no message.
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->Code, 0);
  EXPECT_FALSE(error->Text.empty());
  EXPECT_TRUE(window.Messages().empty());
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "0 words loaded");
}

// The bundled names after the dictionary (the `Nimet` setting, the tool's --names).
class NamesListTest : public LoadDictionaryTest {
protected:
  std::optional<DictionaryReadError> Load(CommonnessTable* table = nullptr) {
    DictionaryExtras extras;
    extras.Commonness = table;
    extras.NamesFolder = names.Folder();
    return LoadDictionary(engine, dir.Folder(), "suomi.dic", window, extras);
  }
  test::TempDir names;  // a folder of its own, as the tool's is beside it
};

// The dictionary's words come first and new names follow in their file's order. "matti" is in both
// files and is kept once, at its dictionary place, so 2 + 3 gives 4 words.
TEST_F(NamesListTest, NamesFollowAndThePanelCountsAll) {
  dir.Write("suomi.dic", "talo\nmatti\n");
  names.Write("nimet.dic", "aino\r\nmatti\r\neero\r\n");
  EXPECT_FALSE(Load().has_value());
  EXPECT_TRUE(window.Messages().empty());
  // The panel names the dictionary's own reading.
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "4 sanaa muistissa (LF-rivinvaihdot)");
  ASSERT_EQ(engine.WordCount(), 4);
  EXPECT_EQ(engine.Word(0), "talo");
  EXPECT_EQ(engine.Word(1), "matti");
  EXPECT_EQ(engine.Word(2), "aino");
  EXPECT_EQ(engine.Word(3), "eero");
}

TEST_F(NamesListTest, MissingNamesListIsToldAndTheDictionaryStays) {
  dir.Write("suomi.dic", "talo\r\nkissa\r\n");
  EXPECT_FALSE(Load().has_value());
  EXPECT_THAT(window.Messages(), ElementsAre(Message{MessageKind::Plain, NamesListNotFoundMessage()}));
  EXPECT_EQ(NamesListNotFoundMessage(),
            "Nimiluetteloa nimet.dic ei l\xF6ydy, joten nimi\xE4 ei k\xE4ytet\xE4.");
  EXPECT_EQ(window.StatusText(kStatusPanelWords), "2 sanaa muistissa");
}

// A names list that is no file is not read (a pipe would hold the start for
// ever), and the message says what is there instead of "not found".
TEST_F(NamesListTest, NamesListThatIsNoFileIsToldAndTheDictionaryStays) {
  dir.Write("suomi.dic", "talo\r\nkissa\r\n");
  const std::string at = (names.Path() / "nimet.dic").string();
  const std::function<bool()> makers[] = {[&] { return ::mkfifo(at.c_str(), 0600) == 0; },
                                          [&] { return ::symlink("/dev/zero", at.c_str()) == 0; },
                                          [&] { return std::filesystem::create_directory(at); }};
  std::size_t told = 0;
  for (const auto& make : makers) {
    std::filesystem::remove(at);
    ASSERT_TRUE(make());
    EXPECT_FALSE(Load().has_value());
    ASSERT_EQ(window.Messages().size(), ++told);
    EXPECT_EQ(window.Messages().back(), (Message{MessageKind::Plain, NamesListNotAFileMessage()}));
    EXPECT_EQ(window.StatusText(kStatusPanelWords), "2 sanaa muistissa");
  }
  EXPECT_EQ(NamesListNotAFileMessage(),
            "Nimiluettelo nimet.dic ei ole tavallinen tiedosto, joten nimi\xE4 ei k\xE4ytet\xE4.");
}

// Without a dictionary the names list is neither loaded nor mentioned, though its file is there:
// one message, no words.
TEST_F(NamesListTest, MissingDictionaryLoadsNoNamesEither) {
  names.Write("nimet.dic", "aino\r\n");
  Load();
  EXPECT_THAT(window.Messages(),
              ElementsAre(Message{MessageKind::Plain, DictionaryNotFoundMessage("suomi.dic")}));
  EXPECT_EQ(engine.WordCount(), 0);
}

// A name takes its commonness from the names list's table, a word of the
// dictionary from the dictionary's, also when it is a name too.
TEST_F(NamesListTest, NamesTakeTheirCommonnessFromTheirOwnTable) {
  dir.Write("suomi.dic", "talo\r\nmatti\r\n");
  dir.Write("suomi.dic.freq", "matti\t6\t6\tn\r\ntalo\t10\t10\tn\r\n");
  names.Write("nimet.dic", "aino\r\nmatti\r\n");
  names.Write("nimet.dic.freq", "aino\t9\t9\tf\r\nmatti\t12\t12\tf\r\n");
  CommonnessTable table;
  EXPECT_FALSE(Load(&table).has_value());
  EXPECT_EQ(table.Find("talo").Form, 10);
  // "matti" has 6 in the dictionary's table and 12 in the names' table; the 6 wins because the
  // word is in the dictionary.
  EXPECT_EQ(table.Find("matti").Form, 6);
  EXPECT_EQ(table.Find("aino").Form, 9);
  EXPECT_EQ(table.Find("aino").Class, 'f');
  // Without the names, their table is not asked.
  EXPECT_FALSE(LoadDictionary(engine, dir.Folder(), "suomi.dic", window, table).has_value());
  // This load fills the same table anew, so the 9 found before for "aino" is gone. The engine's
  // earlier words are replaced too, leaving 2.
  EXPECT_EQ(table.Find("aino").Form, 0);
  EXPECT_EQ(engine.WordCount(), 2);
}

}  // namespace
}  // namespace kl
