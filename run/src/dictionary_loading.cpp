// Dictionary loading as the window does it at start-up: where the file and
// its prepared form lie, the names list beside it, and the messages of a
// load that went wrong.

#include "run/generation_run.h"

#include "engine/cp1252.h"
#include "engine/engine.h"
#include "run/first_parts.h"
#include "run/rank.h"
#include "run/window_operations.h"

namespace kl {

std::string DictionaryNotFoundMessage(const std::string& sanasto) {
  // A lone carriage return parts the two lines, as the message box expects.
  return "Sanastotiedostoa ei l\xF6ydy! Aseta uusi sanasto asetuksista.\r(Nykyinen asetus: " + sanasto + ")";
}

bool IsFullPath(const std::string& sanasto) {
#ifdef _WIN32
  // A drive's root (C:\sanat\omat.dic) or a share (\\palvelin\sanat\omat.dic).
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (sanasto.size() >= 3 && letter(sanasto[0]) && sanasto[1] == ':' && separator(sanasto[2])) return true;
  return sanasto.size() >= 2 && separator(sanasto[0]) && separator(sanasto[1]);
#else
  return !sanasto.empty() && sanasto[0] == '/';
#endif
}

std::string DictionaryPath(const std::string& programFolder, const std::string& sanasto) {
  // A bare name is the usual case, and a relative path is taken relative to
  // the program's folder; a full path (a file chosen from another folder)
  // names the file itself. The setting is code page 1252 text; the folder is
  // in the file system's own encoding, which outside Windows is UTF-8, so the
  // name is converted to match.
  const std::string folder = IsFullPath(sanasto) ? std::string() : programFolder;
#ifdef _WIN32
  return folder + sanasto;
#else
  return folder + Cp1252ToUtf8(sanasto);
#endif
}

namespace {

// The dictionary's prepared form is kept in the user's cache folder
// (${XDG_CACHE_HOME:-~/.cache}/kirjainlaari; on Windows
// %LOCALAPPDATA%\Kirjainlaari\cache), so that a start seldom reads the text
// itself.
std::string DictionaryCacheFolder() {
#ifdef _WIN32
  const char* local = std::getenv("LOCALAPPDATA");
  if (local != nullptr && local[0] != '\0') return std::string(local) + "\\Kirjainlaari\\cache";
  return std::string();
#else
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/kirjainlaari";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/kirjainlaari";
  return std::string();
#endif
}

}  // namespace

std::string NamesListNotFoundMessage() {
  // "löydy", "nimiä", "käytetä" in code page 1252.
  return std::string("Nimiluetteloa ") + kNamesList + " ei l\xF6ydy, joten nimi\xE4 ei k\xE4ytet\xE4.";
}

std::string NamesListNotAFileMessage() {
  // "nimiä", "käytetä" in code page 1252.
  return std::string("Nimiluettelo ") + kNamesList +
         " ei ole tavallinen tiedosto, joten nimi\xE4 ei k\xE4ytet\xE4.";
}

std::string NamesListReadMessage(const std::string& systemText) {
  return std::string("Nimiluettelon ") + kNamesList + " lukeminen ep\xE4onnistui: " + systemText;
}

std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window) {
  return LoadDictionary(engine, programFolder, sanasto, window, DictionaryExtras{});
}

std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window,
                                                  CommonnessTable& commonness) {
  DictionaryExtras extras;
  extras.Commonness = &commonness;
  return LoadDictionary(engine, programFolder, sanasto, window, extras);
}

std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window,
                                                  const DictionaryExtras& extras) {
  if (extras.Commonness) extras.Commonness->Clear();
  if (extras.Compounds) extras.Compounds->Clear();
  const std::string dictionaryPath = DictionaryPath(programFolder, sanasto);
  // Windows already on screen (the start-up picture) are drawn before the load.
  window.PumpEvents();
  LoadResult result;
  try {
    result = engine.LoadDictionary(dictionaryPath, DictionaryCacheFolder());
  } catch (const std::bad_alloc&) {
    // A dictionary larger than the memory: what was read goes, so that the
    // program starts with room to spare and says why it has no words.
    engine.ReleaseWordList();
    return DictionaryReadError{ENOMEM, texts::kOutOfMemoryLoading, true};
  }
  switch (result.Status) {
    case LoadStatus::NotFound:
      // The status panel keeps the text it had.
      window.ShowPlainMessage(DictionaryNotFoundMessage(sanasto));
      return std::nullopt;
    case LoadStatus::ReadError:
      // The caller reports it; the status panel is not touched.
      return DictionaryReadError{result.ErrorCode, result.ErrorText};
    case LoadStatus::Ok:
      break;
  }
  // The names follow the dictionary's words, so that those keep their places.
  std::optional<DictionaryReadError> namesError;
  bool namesRead = false;
  if (extras.NamesFolder) {
    try {
      const LoadResult names = engine.AppendDictionary(DictionaryPath(*extras.NamesFolder, kNamesList));
      namesRead = names.Status != LoadStatus::NotFound;
      if (names.Status == LoadStatus::NotFound)
        window.ShowPlainMessage(names.NotAFile ? NamesListNotAFileMessage() : NamesListNotFoundMessage());
      if (names.Status == LoadStatus::ReadError)
        window.ShowPlainMessage(NamesListReadMessage(names.ErrorText));
    } catch (const std::bad_alloc&) {
      // The dictionary stays; the names do not fit beside it.
      namesError = DictionaryReadError{ENOMEM, texts::kOutOfMemoryLoading, true};
    }
  }
  // A code page 1252 file with CR line ends shows the count alone; any other
  // reading says which, and a UTF-8 file how many words it lost.
  std::string text = std::to_string(engine.WordCount()) + texts::kWordsLoaded;
  const TextReading& how = result.Reading;
  std::string reading;
  if (how.Utf8) reading = "UTF-8";
  if (how.LfLineEnds) reading += std::string(reading.empty() ? "" : ", ") + "LF-rivinvaihdot";
  if (how.Utf8) reading += ", " + std::to_string(how.SkippedWords) + " ohitettu";
  if (!reading.empty()) text += " (" + reading + ")";
  window.SetStatusText(kStatusPanelWords, text);
  // A dictionary of the user's own usually has no table: its lines rank by their shape.
  // It is read when a run first ranks, so that a start costs nothing more.
  if (extras.Commonness && engine.WordCount() > 0) {
    extras.Commonness->LoadLater(CommonnessPath(dictionaryPath));
    extras.Commonness->GrammarLater(GrammarPath(dictionaryPath));
    if (namesRead)
      extras.Commonness->AlsoLater(CommonnessPath(DictionaryPath(*extras.NamesFolder, kNamesList)));
  }
  // Likewise the first parts, when a run first makes compounds.
  if (extras.Compounds && engine.WordCount() > 0)
    extras.Compounds->LoadLater(FirstPartsPath(dictionaryPath), FirstPartsPath(sanasto));
  return namesError;
}

}  // namespace kl
