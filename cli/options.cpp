// The tool's options: GNU-style long options (also as --name=value), "--"
// ending them, every other word part of the text.

#include "options.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace kl::cli {

// Main prints this to stdout for --help and to stderr after an error that asks for it. The ranges
// and defaults are plain text, not built from the parser, so a changed bound in ParseArgs has to
// be changed here too.
const char* const kUsage =
    "Käyttö: kirjainlaari-cli [valitsimet] TEKSTI...\n"
    "Tulostaa TEKSTIn anagrammit, yhden rivillään, sitä mukaa kuin ne löytyvät.\n"
    "\n"
    "  --dict TIEDOSTO    sanasto (oletus: suomi.dic ohjelman vieressä)\n"
    "  --names            myös nimet: nimet.dic ohjelman vieressä sanaston sanojen perään\n"
    "  --compounds        myös yhdyssanat: sanaston .alku-luettelon alkuosa ja sana yhteen kirjoitettuina\n"
    "  --min-len N        lyhin sana, 1–36 (oletus 2)\n"
    "  --max-len N        pisin sana, 1–36 (oletus 12)\n"
    "  --min-words N      vähiten sanoja, 1–36 (oletus 1)\n"
    "  --max-words N      enintään sanoja, 1–36 (oletus 2)\n"
    "  --keep-orderings   samojen sanojen kaikki järjestykset\n"
    "  --limit N          enintään N anagrammia, 0–2147483647 (oletus 32766, 0 = ei rajaa)\n"
    "  --count            ei anagrammeja, vain yhteenveto\n"
    "  --order found|best järjestys: löytöjärjestys (oletus) tai parhaat ensin\n"
    "  --include SANA     jokaisessa anagrammissa on SANA (voi toistaa)\n"
    "  --exclude SANA     SANAa ei käytetä (voi toistaa)\n"
    "  --count-all        laskee kaikki anagrammit; ei anagrammeja, yhteenvetoon total=N\n"
    "  --threads N        hakusäikeet, 0–256 (oletus 0 = yksi ydintä kohden)\n"
    "  --help             tämä ohje\n"
    "\n"
    "Viimeinen rivi virhetulosteessa: candidates=C results=N ms=T\n"
    "(--count-all: candidates=C results=N total=K ms=T, K:n sijaan >=K, jos luku ylittää 64 bittiä)\n"
    "Päätteeseen virhetuloste näyttää haun edistymisen; Ctrl-C keskeyttää haun.\n"
    "Paluuarvo: 0 valmis, 1 pyyntö hylätty, sanasto puuttuu tai muisti loppui,\n"
    "2 virheellinen komentorivi, 3 tulostus epäonnistui, 130 keskeytetty (Ctrl-C),\n"
    "143 keskeytetty (SIGTERM).\n";

namespace {

// The two range failures are kept apart because they are worded differently: too large names the
// highest value allowed, too small the whole range.
enum class Parsed { Ok, NotANumber, TooLarge, TooSmall };

// A whole decimal number in [low, high], with an optional sign; anything else
// (a fraction, an exponent, spaces) is not a number.
Parsed ParseNumber(std::string_view s, std::int64_t low, std::int64_t high, std::int32_t& out) {
  // std::from_chars takes a minus but no plus, so one plus is dropped here. "+-5" keeps its plus
  // and so fails as not a number, as does a lone "+".
  if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Tested before the overflow: from_chars consumes all the digits even when they don't fit, so
  // twenty nines and an "x" are not a number, while twenty nines alone are too large.
  if (end != s.data() + s.size() || s.empty()) return Parsed::NotANumber;
  // On overflow value stays 0, so only the sign tells which side was passed.
  if (ec == std::errc::result_out_of_range) return s.front() == '-' ? Parsed::TooSmall : Parsed::TooLarge;
  if (ec != std::errc()) return Parsed::NotANumber;
  if (value < low) return Parsed::TooSmall;
  if (value > high) return Parsed::TooLarge;
  // Reached only in range, so a refused value leaves out as it was. The cast loses nothing as long
  // as callers keep low and high within 32 bits.
  out = static_cast<std::int32_t>(value);
  return Parsed::Ok;
}

}  // namespace

// Goes through the arguments once, left to right, and returns at the first error, with the options
// before it already stored. A repeated single-valued option keeps its last value. Bounds are
// checked one option at a time: a minimum above its maximum passes here.
std::optional<UsageError> ParseArgs(const std::vector<std::string>& args, Options& options) {
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" and an empty argument are text too. After "--" everything is, even a second "--".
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
    // Split at the first "=", so "--dict=a=b" names the file "a=b". A short option is not split:
    // "-h=1" is unknown.
    if (const auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto flag = [&](bool& target) -> std::optional<UsageError> {
      if (inlineValue) return UsageError{std::string(name) + " ei ota arvoa"};
      target = true;
      return std::nullopt;
    };
    // Without an inline value the next argument is taken whatever it looks like, and i moves past
    // it: "--min-len -5" reaches the range check, and "--dict --names" names a file "--names". An
    // inline value may be empty.
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string_view(args[++i]);
    };
    auto number = [&](std::int32_t& target, std::int64_t low, std::int64_t high,
                      const char* range) -> std::optional<UsageError> {
      const auto v = value();
      if (!v) return UsageError{std::string(name) + " tarvitsee arvon"};
      const std::string given = " (annettu: " + std::string(*v) + ")";
      switch (ParseNumber(*v, low, high, target)) {
        case Parsed::Ok:
          return std::nullopt;
        case Parsed::TooLarge:
          // The false leaves the usage text out: the option was right, only its value was not. For
          // example, "--min-len 37" gets 36 as the highest allowed, with the 37 given.
          return UsageError{
              std::string(name) + ": arvo on liian suuri, suurin sallittu on " + std::to_string(high) + given,
              false};
        case Parsed::NotANumber:
          return UsageError{std::string(name) + ": arvo ei ole kokonaisluku" + given, false};
        case Parsed::TooSmall:
          break;
      }
      return UsageError{std::string(name) + ": arvon pitää olla " + range + given, false};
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
    } else if (name == "--names") {
      error = flag(options.names);
    } else if (name == "--compounds") {
      error = flag(options.compounds);
    } else if (name == "--min-len") {
      error = number(options.minLen, 1, 36, "1–36");
    } else if (name == "--max-len") {
      error = number(options.maxLen, 1, 36, "1–36");
    } else if (name == "--min-words") {
      error = number(options.minWords, 1, 36, "1–36");
    } else if (name == "--max-words") {
      error = number(options.maxWords, 1, 36, "1–36");
    } else if (name == "--limit") {
      // Made before parsing to give number() a target. An absent limit leaves the request's own in
      // place, which differs from a given 0, no limit.
      options.limit.emplace();
      error = number(*options.limit, 0, std::numeric_limits<std::int32_t>::max(), "0 tai suurempi");
    } else if (name == "--keep-orderings") {
      error = flag(options.keepOrderings);
    } else if (name == "--count") {
      error = flag(options.count);
    } else if (name == "--order") {
      const auto v = value();
      if (!v) {
        error = UsageError{"--order tarvitsee arvon"};
      } else if (*v == "found" || *v == "best") {
        options.bestFirst = *v == "best";
      } else {
        error =
            UsageError{"--order: arvon pitää olla found tai best (annettu: " + std::string(*v) + ")", false};
      }
    } else if (name == "--include" || name == "--exclude") {
      // The run parts an entry into its words at spaces and drops the empty
      // ones: an entry of spaces alone would be no word, silently.
      const auto v = value();
      // Also true for an empty value, where nothing is found either.
      if (!v || v->find_first_not_of(' ') == std::string_view::npos) {
        error = UsageError{std::string(name) + " tarvitsee sanan"};
      } else {
        // Both options share one list, because their order decides which wins for a word given to
        // both.
        options.steering.push_back({name == "--include", std::string(*v)});
      }
    } else if (name == "--count-all") {
      error = flag(options.countAll);
    } else if (name == "--threads") {
      error = number(options.threads, 0, 256, "0–256");
    } else {
      error = UsageError{"tuntematon valitsin: " + std::string(arg)};
    }
    if (error) return error;
  }
  // Checked last, so --help needs no text, though a bad option beside it is still an error.
  if (!options.help && options.text.empty()) return UsageError{"TEKSTI puuttuu"};
  return std::nullopt;
}

}  // namespace kl::cli
