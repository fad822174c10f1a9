// kirjainlaari-cli: one generation run without a window. It drives the same
// GenerationRun as the main window, over a headless window that streams each
// anagram to stdout as it is found. It is also the timed program of the speed
// benchmarks, so the per-row path is kept to a table lookup and a buffer copy.
//
// Exit status: 0 done (also when nothing was found), 1 request refused or
// dictionary missing/unreadable, 2 bad command line, 3 output could not be written.

#ifdef _WIN32
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cp1252.h"
#include "engine/engine.h"
#include "run/generation_run.h"
#include "run/headless_window.h"
#include "settings/settings.h"

#if defined(_WIN32) && !defined(STDOUT_FILENO)
#define STDOUT_FILENO 1
#endif

namespace {

constexpr const char* kUsage =
    "Käyttö: kirjainlaari-cli [valitsimet] TEKSTI...\n"
    "Tulostaa TEKSTIn anagrammit, yhden rivillään, sitä mukaa kuin ne löytyvät.\n"
    "\n"
    "  --dict TIEDOSTO    sanasto (oletus: suomi.dic ohjelman vieressä)\n"
    "  --min-len N        lyhin sana, 1–36 (oletus 2)\n"
    "  --max-len N        pisin sana, 1–36 (oletus 12)\n"
    "  --min-words N      vähiten sanoja, 1–36 (oletus 1)\n"
    "  --max-words N      enintään sanoja, 1–36 (oletus 2)\n"
    "  --keep-orderings   samojen sanojen kaikki järjestykset\n"
    "  --limit N          enintään N anagrammia (oletus 32766, 0 = ei rajaa)\n"
    "  --count            ei anagrammeja, vain yhteenveto\n"
    "  --help             tämä ohje\n"
    "\n"
    "Viimeinen rivi virhetulosteessa: candidates=C results=N ms=T\n"
    "Paluuarvo: 0 valmis, 1 pyyntö hylätty tai sanasto puuttuu, 2 virheellinen komentorivi,\n"
    "3 tulostus epäonnistui.\n";

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;

void PrintErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// stdout through one buffer and write(2): no stdio locking per row, and a
// failed write (closed pipe, full disk) is seen at once. The buffer is as large
// as a pipe holds: larger ones only cost fresh memory, which a short run
// notices.
class Output {
public:
  Output() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

  bool Failed() const { return failed_; }
  bool Empty() const { return used_ == 0; }

  /// Room for `size` more bytes, flushing first when the buffer is too full;
  /// null when `size` is more than the buffer holds. The caller writes at most
  /// `size` bytes there and then calls Commit.
  char* Reserve(std::size_t size) {
    if (used_ + size > kCapacity) Flush();
    if (size > kCapacity) return nullptr;
    return buffer_.get() + used_;
  }
  void Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

  void Flush() {
    std::size_t done = 0;
    while (!failed_ && done < used_) {
#ifdef _WIN32
      const ssize_t n = ::_write(STDOUT_FILENO, buffer_.get() + done, static_cast<unsigned>(used_ - done));
#else
      const ssize_t n = ::write(STDOUT_FILENO, buffer_.get() + done, used_ - done);
#endif
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }

private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 16;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

bool StdoutIsTerminal() {
#ifdef _WIN32
  return ::_isatty(STDOUT_FILENO) != 0;
#else
  return ::isatty(STDOUT_FILENO) == 1;
#endif
}

// The UTF-8 form of every code page 1252 byte, made once.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<unsigned char, 256> length{};
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      std::string s = kl::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
      length[static_cast<std::size_t>(b)] = static_cast<unsigned char>(s.size());
      std::memcpy(bytes[static_cast<std::size_t>(b)].data(), s.data(), s.size());
    }
  }
};

// The window of the tool: rows go to stdout (or are only counted), messages to
// stderr in UTF-8; everything else is left to HeadlessWindow, with its log off.
class CliWindow final : public kl::HeadlessWindow {
public:
  CliWindow(Output& out, bool printRows)
      : out_(out), printRows_(printRows), interactive_(StdoutIsTerminal()) {
    SetLogging(false);
  }

  void SetStatusText(int, const std::string&) override {}
  void SetCountLabel(const std::string&) override {}
  void StepProgress() override {}
  void SetResultRowCount(std::int32_t) override {}
  void SetResultCell(std::int32_t, std::string_view text) override {
    // The run clears the list with one empty row; every anagram has letters.
    if (!printRows_ || text.empty()) return;
    // Straight into the output buffer: ASCII bytes as they are, the others
    // through the table (at most three UTF-8 bytes each).
    char* p = out_.Reserve(text.size() * 3 + 1);
    // Never null: a row has at most 36 words of at most 128 bytes, under 14 KB
    // in UTF-8.
    if (p == nullptr) return;
    if (IsAscii(text)) {
      // The usual row: one copy.
      std::memcpy(p, text.data(), text.size());
      p += text.size();
      *p++ = '\n';
      out_.Commit(p);
      return;
    }
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        *p++ = c;
      } else {
        std::memcpy(p, table_.bytes[b].data(), 4);
        p += table_.length[b];
      }
    }
    *p++ = '\n';
    out_.Commit(p);
  }
  void ShowPlainMessage(const std::string& text) override {
    HeadlessWindow::ShowPlainMessage(text);
    PrintMessage(text);
  }
  void ShowErrorMessage(const std::string& text) override {
    HeadlessWindow::ShowErrorMessage(text);
    PrintMessage(text);
  }
  // On a terminal the rows show as the search goes on; into a file or a pipe
  // they go in large blocks.
  void PumpEvents() override {
    if (interactive_ && !out_.Empty()) out_.Flush();
  }
  // A failed write ends the search like a request to quit.
  bool IsTerminating() override { return out_.Failed(); }

private:
  // Eight bytes at a time: a row is ASCII when no byte has its high bit set.
  static bool IsAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      high |= chunk;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
  }

  static void PrintMessage(const std::string& text) {
    std::string utf8 = kl::Cp1252ToUtf8(text);
    for (char& c : utf8) {
      if (c == '\r') c = '\n';  // the message boxes' line break
    }
    PrintErr(utf8 + "\n");
  }

  Output& out_;
  bool printRows_;
  bool interactive_;
  Utf8Table table_;
};

struct Options {
  std::string dictionary;  // empty: suomi.dic beside the tool
  std::int32_t minLen = 2;
  std::int32_t maxLen = 12;
  std::int32_t minWords = 1;
  std::int32_t maxWords = 2;
  bool keepOrderings = false;
  std::int32_t limit = kl::kResultLimit;
  bool count = false;
  bool help = false;
  std::vector<std::string> text;
};

// A bad command line: the message for stderr (without the usage).
struct UsageError {
  std::string message;
  bool showUsage = true;
};

std::optional<std::int32_t> ParseInt(std::string_view s) {
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<UsageError> ParseArgs(int argc, char** argv, Options& options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      options.text.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (const auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto flag = [&](bool& target) -> std::optional<UsageError> {
      if (inlineValue) return UsageError{std::string(name) + " ei ota arvoa"};
      target = true;
      return std::nullopt;
    };
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    auto number = [&](std::int32_t& target, std::int32_t low, std::int32_t high,
                      const char* range) -> std::optional<UsageError> {
      const auto v = value();
      if (!v) return UsageError{std::string(name) + " tarvitsee arvon"};
      const auto parsed = ParseInt(*v);
      if (!parsed || *parsed < low || *parsed > high) {
        return UsageError{
            std::string(name) + ": arvon pitää olla " + range + " (annettu: " + std::string(*v) + ")", false};
      }
      target = *parsed;
      return std::nullopt;
    };

    std::optional<UsageError> error;
    if (name == "--help" || name == "-h") {
      error = flag(options.help);
    } else if (name == "--dict") {
      const auto v = value();
      if (!v || v->empty()) {
        error = UsageError{"--dict tarvitsee tiedoston nimen"};
      } else {
        options.dictionary = std::string(*v);
      }
    } else if (name == "--min-len") {
      error = number(options.minLen, 1, 36, "1–36");
    } else if (name == "--max-len") {
      error = number(options.maxLen, 1, 36, "1–36");
    } else if (name == "--min-words") {
      error = number(options.minWords, 1, 36, "1–36");
    } else if (name == "--max-words") {
      error = number(options.maxWords, 1, 36, "1–36");
    } else if (name == "--limit") {
      error = number(options.limit, 0, std::numeric_limits<std::int32_t>::max(), "0 tai suurempi");
    } else if (name == "--keep-orderings") {
      error = flag(options.keepOrderings);
    } else if (name == "--count") {
      error = flag(options.count);
    } else {
      error = UsageError{"tuntematon valitsin: " + std::string(arg)};
    }
    if (error) return error;
  }
  if (!options.help && options.text.empty()) return UsageError{"TEKSTI puuttuu"};
  return std::nullopt;
}

#ifdef _WIN32
// The folder of the tool, ending in '\', from the system, in the ANSI code
// page as the C run time's file calls take it.
std::string ProgramFolder(const char*) {
  std::vector<char> buffer(MAX_PATH * 4);
  const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  std::string path(buffer.data(), n < buffer.size() ? n : 0);
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".\\";
  return path.substr(0, slash + 1);
}

// The command line as the system holds it, in UTF-16, converted to UTF-8:
// the ANSI argv would have lost every letter outside the code page.
std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(std::strlen(utf8.c_str()));
    arguments.push_back(std::move(utf8));
  }
  ::LocalFree(wide);
  return arguments;
}
#else
// The folder of the tool, ending in '/': from /proc/self/exe, else from argv[0].
std::string ProgramFolder(const char* argv0) {
  std::string path;
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
    path.assign(buffer.data(), static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    path = argv0;
  }
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}
#endif

std::string CodePointName(char32_t ch) {
  std::array<char, 16> hex{};
  std::snprintf(hex.data(), hex.size(), "U+%04X", static_cast<unsigned>(ch));
  return hex.data();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // UTF-8 bytes out as they are (no CR before LF), also on the console.
  ::_setmode(STDOUT_FILENO, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  const UINT consoleCodePage = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
  struct RestoreCodePage {
    UINT page;
    ~RestoreCodePage() { ::SetConsoleOutputCP(page); }
  } restore{consoleCodePage};
  std::vector<std::string> utf8Arguments = Utf8Arguments();
  std::vector<char*> utf8Argv;
  for (auto& argument : utf8Arguments) utf8Argv.push_back(argument.data());
  utf8Argv.push_back(nullptr);
  argc = static_cast<int>(utf8Arguments.size());
  argv = utf8Argv.data();
#else
  // A closed pipe must show as a failed write, not kill the tool mid-row.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  Options options;
  if (const auto error = ParseArgs(argc, argv, options)) {
    PrintErr("kirjainlaari-cli: " + error->message + "\n");
    if (error->showUsage) PrintErr(kUsage);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitOutput;
  }

  std::string joined;
  for (std::size_t i = 0; i < options.text.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += options.text[i];
  }
  const kl::Cp1252Conversion source = kl::Utf8ToCp1252(joined);
  if (!source.Ok) {
    if (source.InvalidUtf8) {
      PrintErr("kirjainlaari-cli: teksti ei ole kelvollista UTF-8:aa\n");
    } else {
      std::string shown;
      kl::AppendUtf8(shown, source.Unmappable);
      PrintErr("kirjainlaari-cli: merkkiä " + CodePointName(source.Unmappable) + " (" + shown +
               ") ei ole merkistössä Windows-1252, joten sitä ei voi käyttää\n");
    }
    return kExitUsage;
  }

  Output out;
  CliWindow window(out, !options.count);
  window.SetSourceText(source.Text);
  window.SetSpinValue(kl::SpinEdit::seWordMinLength, options.minLen);
  window.SetSpinValue(kl::SpinEdit::seWordMaxLength, options.maxLen);
  window.SetSpinValue(kl::SpinEdit::seMinWords, options.minWords);
  window.SetSpinValue(kl::SpinEdit::seMaxWords, options.maxWords);

  kl::Engine engine;
  const bool givenDictionary = !options.dictionary.empty();
  const std::string folder = givenDictionary ? std::string() : ProgramFolder(argc > 0 ? argv[0] : nullptr);
  // The dictionary's name is handed on as the program holds its setting, in
  // code page 1252.
  std::string sanasto = "suomi.dic";
  if (givenDictionary) {
    const kl::Cp1252Conversion name = kl::Utf8ToCp1252(options.dictionary);
    if (!name.Ok) {
      PrintErr(
          "kirjainlaari-cli: sanaston nimessä on merkki, jota ei ole merkistössä "
          "Windows-1252: " +
          options.dictionary + "\n");
      return kExitUsage;
    }
    sanasto = name.Text;
  }
  if (const auto readError = kl::LoadDictionary(engine, folder, sanasto, window)) {
    PrintErr("kirjainlaari-cli: " + folder + kl::Cp1252ToUtf8(sanasto) + ": " +
             kl::Cp1252ToUtf8(readError->Text) + ".\n");
    return kExitRefused;
  }
  if (!window.Messages().empty()) return kExitRefused;  // the not-found message

  kl::Settings settings;
  settings.Toista = options.keepOrderings;
  kl::GenerationRun run(engine, settings, window);
  run.SetResultLimit(options.limit);
  run.btOKClick();
  for (const auto& message : window.Messages()) {
    if (message.Kind == kl::HeadlessWindow::MessageKind::Error) return kExitRefused;
  }

  out.Flush();
  if (out.Failed()) return kExitOutput;
  const std::int64_t us = run.ElapsedMicroseconds();
  std::array<char, 128> summary{};
  std::snprintf(summary.data(), summary.size(), "candidates=%d results=%d ms=%lld.%03lld\n",
                static_cast<int>(run.CandidateCount()), static_cast<int>(run.ResultCount()),
                static_cast<long long>(us / 1000), static_cast<long long>(us % 1000));
  PrintErr(summary.data());
  return 0;
}
