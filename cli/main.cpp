// kirjainlaari-cli: one generation run without a window. It drives the same
// GenerationRun as the main window, over a window of its own that streams each
// anagram to stdout as it is found. It is also the timed program of the speed
// benchmarks, so the per-row path is kept to a table lookup and a buffer copy.
//
// Exit status: 0 done (also when nothing was found), 1 request refused,
// dictionary missing or unreadable, or memory ran out, 2 bad command line,
// 3 output could not be written, 130 stopped by Ctrl-C, 143 by SIGTERM.

#include <array>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_window.h"
#include "engine/cp1252.h"
#include "engine/engine.h"
#include "options.h"
#include "output.h"
#include "platform.h"
#include "progress.h"
#include "run/first_parts.h"
#include "run/generation_run.h"
#include "run/rank.h"

namespace kl::cli {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;

void PrintErr(std::string_view text) {
  Write(Stream::Err, text.data(), text.size());
}

std::string CodePointName(char32_t ch) {
  std::array<char, 16> hex{};
  std::snprintf(hex.data(), hex.size(), "U+%04X", static_cast<unsigned>(ch));
  return hex.data();
}

// What is wrong with the dictionary path, for the tool's user: the window's
// message names the setting and points to the settings dialog instead.
std::optional<std::string> DictionaryPathProblem(const std::string& path) {
  const PathCheck check = CheckPath(path);
  const std::string shown = PathForMessage(path);
  switch (check.Kind) {
    case PathKind::File:
      return std::nullopt;
    case PathKind::Missing:
      return "sanastoa ei löydy: " + shown + ": " + check.ErrorText;
    case PathKind::Folder:
      return "sanasto on kansio, ei tiedosto: " + shown;
    case PathKind::Device:
      return "sanasto on laite, ei tiedosto: " + shown;
    case PathKind::Special:
      return "sanasto ei ole tavallinen tiedosto (vaan esimerkiksi putki): " + shown;
    case PathKind::Unreadable:
      return "sanastoa ei voi lukea: " + shown + ": " + check.ErrorText;
  }
  return std::nullopt;
}

std::string Summary(const GenerationRun& run) {
  const std::int64_t us = run.ElapsedMicroseconds();
  std::array<char, 8> fraction{};
  std::snprintf(fraction.data(), fraction.size(), "%03d", static_cast<int>(us % 1000));
  // With --count-all the count of all anagrams, before the time.
  const std::string total = run.Total() ? " total=" + TotalCountText(*run.Total()) : std::string();
  return "candidates=" + std::to_string(run.CandidateCount()) +
         " results=" + std::to_string(run.AnagramCount()) + total + " ms=" + std::to_string(us / 1000) + "." +
         fraction.data() + "\n";
}

// The words of --include and --exclude in code page 1252, each choice in its
// turn (a word given to both: the later wins); the message for the first that
// has a character outside it.
std::optional<std::string> SteerBy(const std::vector<Options::SteeringChoice>& given, SteeringWords& words) {
  for (const Options::SteeringChoice& choice : given) {
    const Cp1252Conversion c = Utf8ToCp1252(choice.word);
    if (!c.Ok) {
      return std::string(choice.pin ? "--include" : "--exclude") +
             (c.InvalidUtf8 ? ": sana ei ole kelvollista UTF-8:aa"
                            : ": sanassa on merkki, jota ei ole merkistössä Windows-1252: " + choice.word);
    }
    if (choice.pin) {
      words.Pin(c.Text);
    } else {
      words.Exclude(c.Text);
    }
  }
  return std::nullopt;
}

int Main(const std::vector<std::string>& args, const char* argv0) {
  // Ctrl-C is caught from the start: reading the dictionary (and making its
  // cache on a first start) can take a good part of a second, and a Ctrl-C
  // then stops the run at its first pump, with the summary, as any other.
  CatchInterrupt();
  KeepThreadMemory();
  Options options;
  if (const auto error = ParseArgs(args, options)) {
    PrintErr("kirjainlaari-cli: " + error->message + "\n");
    if (error->showUsage) PrintErr(kUsage);
    return kExitUsage;
  }
  if (options.help) {
    const std::string_view usage = kUsage;
    return Write(Stream::Out, usage.data(), usage.size()).Ok ? 0 : kExitOutput;
  }

  std::string joined;
  for (std::size_t i = 0; i < options.text.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += options.text[i];
  }
  const Cp1252Conversion source = Utf8ToCp1252(joined);
  if (!source.Ok) {
    if (source.InvalidUtf8) {
      PrintErr("kirjainlaari-cli: teksti ei ole kelvollista UTF-8:aa\n");
    } else {
      std::string shown;
      AppendUtf8(shown, source.Unmappable);
      PrintErr("kirjainlaari-cli: merkkiä " + CodePointName(source.Unmappable) + " (" + shown +
               ") ei ole merkistössä Windows-1252, joten sitä ei voi käyttää\n");
    }
    return kExitUsage;
  }

  // The dictionary's name is handed on as the program holds its setting, in
  // code page 1252.
  const bool givenDictionary = !options.dictionary.empty();
  const std::string folder = givenDictionary ? std::string() : ProgramFolder(argv0);
  std::string sanasto = "suomi.dic";
  if (givenDictionary) {
    const Cp1252Conversion name = Utf8ToCp1252(options.dictionary);
    if (!name.Ok) {
      // (A name of bytes that are not UTF-8 is not shown: it would not show right.)
      PrintErr(name.InvalidUtf8 ? std::string("kirjainlaari-cli: sanaston nimi ei ole kelvollista UTF-8:aa\n")
                                : "kirjainlaari-cli: sanaston nimessä on merkki, jota ei ole merkistössä "
                                  "Windows-1252: " +
                                      options.dictionary + "\n");
      return kExitUsage;
    }
    sanasto = name.Text;
  }
  const std::string path = DictionaryPath(folder, sanasto);
  if (const auto problem = DictionaryPathProblem(path)) {
    PrintErr("kirjainlaari-cli: " + *problem + "\n");
    return kExitRefused;
  }

  // The request as the options give it; the run checks it as the window's.
  Request request;
  request.SourceText = source.Text;
  request.MinWordLength = options.minLen;
  request.MaxWordLength = options.maxLen;
  request.MinWords = options.minWords;
  request.MaxWords = options.maxWords;
  request.KeepOrderings = options.keepOrderings;
  request.Order = options.bestFirst ? ResultOrder::Best : ResultOrder::Found;
  request.Names = options.names;
  request.Compounds = options.compounds;
  request.CountAll = options.countAll;
  request.Threads = options.threads;
  if (options.limit) request.ResultLimit = *options.limit;
  // The tool writes each row once: best first, only the best rows, at the end.
  request.LiveRows = false;

  // --names: the bundled names list beside the tool, after the dictionary's words.
  DictionaryExtras extras;
  if (request.Names) {
    extras.NamesFolder = ProgramFolder(argv0);
    if (const auto problem = DictionaryPathProblem(DictionaryPath(*extras.NamesFolder, kNamesList))) {
      PrintErr("kirjainlaari-cli: " + *problem + "\n");
      return kExitRefused;
    }
  }

  if (const auto problem = SteerBy(options.steering, request.Steering)) {
    PrintErr("kirjainlaari-cli: " + *problem + "\n");
    return kExitUsage;
  }

  Output out;
  ProgressLine progress(IsTerminal(Stream::Err));
  CliWindow window(out, progress, !options.count && !options.countAll, IsTerminal(Stream::Out));
  window.SetSourceText(request.SourceText);

  Engine engine;
  // The commonness table is read only for the best-first order, which alone
  // uses it: the found order's start stays as quick as before.
  CommonnessTable commonness;
  if (request.Order == ResultOrder::Best) extras.Commonness = &commonness;
  FirstParts firstParts;
  if (request.Compounds) extras.Compounds = &firstParts;
  const auto readError = LoadDictionary(engine, folder, sanasto, window, extras);
  if (readError) {
    if (readError->OutOfMemory) {
      PrintErr("kirjainlaari-cli: " + PathForMessage(path) + ": " + Cp1252ToUtf8(readError->Text) + "\n");
    } else {
      PrintErr("kirjainlaari-cli: sanaston lukeminen epäonnistui: " + PathForMessage(path) + ": " +
               Cp1252ToUtf8(readError->Text) + "\n");
    }
    return kExitRefused;
  }
  // A dictionary read otherwise than as code page 1252 with CR LF (UTF-8, LF
  // line ends) is named as the window's status bar names it, with the words
  // skipped, on a line of its own before the rows.
  if (window.WordsText() != std::to_string(engine.WordCount()) + texts::kWordsLoaded) {
    window.PrintMessage(window.WordsText());
  }

  GenerationRun run(engine, window);
  run.SetCommonness(&commonness);
  run.SetFirstParts(&firstParts);
  // Ctrl-C cancels: the search stops at its next pump, and the rows found so
  // far and the summary are written as after any run.
  window.CancelOnInterrupt(&run);
  const RunOutcome outcome = run.Start(request);
  progress.Erase();

  switch (outcome.End) {
    case RunEnd::Refused:
    case RunEnd::NoDictionary:
    case RunEnd::Ignored:
      return kExitRefused;     // the window's message is on stderr
    case RunEnd::OutOfMemory:  // the rows found so far, the message, then the summary
    case RunEnd::Done:
    case RunEnd::Cancelled:
    case RunEnd::Quit:
      break;
  }
  out.Flush();
  if (out.Failed()) {
    // Nobody reads a closed pipe's messages either (`… | head`).
    if (!out.Failure().ClosedPipe)
      PrintErr("kirjainlaari-cli: tulostus epäonnistui: " + out.Failure().ErrorText + "\n");
    return kExitOutput;
  }
  // Every run that ran ends with its summary as stderr's last line.
  PrintErr(Summary(run));
  if (outcome.End == RunEnd::OutOfMemory) return kExitRefused;
  return outcome.End == RunEnd::Cancelled ? InterruptedStatus() : 0;
}

}  // namespace
}  // namespace kl::cli

int main(int argc, char** argv) {
  kl::cli::ProcessSession session;
  try {
    return kl::cli::Main(kl::cli::Arguments(argc, argv), argc > 0 ? argv[0] : nullptr);
  } catch (const std::bad_alloc&) {
    // Outside the run, which ends a run of its own more gently.
    kl::cli::PrintErr("kirjainlaari-cli: muisti loppui kesken\n");
    return kl::cli::kExitRefused;
  }
}
