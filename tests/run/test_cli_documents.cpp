// The tool's documents against the tool: every example in the README and in
// the man page is run on the bundled dictionary and must print what the
// document shows, and every option of --help is described in both. An
// example is a line "$ COMMAND" followed by what the command prints, stdout
// and stderr together as on a terminal; the summary's time may differ.

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace kl {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Example {
  std::string command;  // as the document writes it
  std::string shown;    // the lines after it, each ended by a line end
};

// The examples among `lines` (the lines of the document's example blocks).
std::vector<Example> ExamplesIn(const std::vector<std::string>& lines) {
  std::vector<Example> examples;
  for (const std::string& line : lines) {
    if (line.starts_with("$ ")) {
      examples.push_back({line.substr(2), {}});
    } else if (!examples.empty()) {
      examples.back().shown += line + "\n";
    }
  }
  return examples;
}

// The README's fenced `sh` blocks.
std::vector<std::string> ReadmeBlocks(const std::string& text) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with("```")) {
      inside = !inside && line == "```sh";
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The man page's .EX blocks, their escapes undone.
std::vector<std::string> ManPageBlocks(const std::string& text) {
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line : Lines(text)) {
    if (line == ".EX" || line == ".EE") {
      inside = line == ".EX";
      continue;
    }
    if (!inside) continue;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(en", "–"}, {"\\e", "\\"}}) {
      for (auto at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
        line.replace(at, from.size(), to);
    }
    lines.push_back(line);
  }
  return lines;
}

// Whether `text` has `option` as a whole name (--count is not --count-all).
bool Mentions(const std::string& text, const std::string& option) {
  for (auto at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const char next = at + option.size() < text.size() ? text[at + option.size()] : ' ';
    if (!(next >= 'a' && next <= 'z') && next != '-' && next != '\\') return true;
  }
  return false;
}

// The summary's time is the run's own.
std::string WithoutTimes(const std::string& text) {
  static const std::regex time("ms=[0-9]+\\.[0-9]+");
  return std::regex_replace(text, time, "ms=T");
}

struct Document {
  const char* name;
  const char* path;     // from the source root
  const char* program;  // how the document names the tool
  std::vector<std::string> (*blocks)(const std::string&);
  bool roff;  // a man page: an option is written \-\-name, else `--name
};
void PrintTo(const Document& d, std::ostream* os) {
  *os << d.name;
}

const Document kDocuments[] = {
    {"Readme", "README.md", "build/bin/kirjainlaari-cli", ReadmeBlocks, false},
    {"ManPage", "packaging/man/kirjainlaari-cli.1", "kirjainlaari-cli", ManPageBlocks, true},
};

class CliDocumentTest : public ::testing::TestWithParam<Document> {
protected:
  // Runs `command` with the document's name of the tool replaced by the
  // built one, stdout and stderr together, a cache of its own.
  std::string Run(std::string command) {
    const std::string program = GetParam().program;
    const auto at = command.find(program);
    EXPECT_EQ(at, 0u) << "an example runs the tool: " << command;
    if (at == 0) command.replace(0, program.size(), KL_CLI_PATH);
    const std::string script =
        "XDG_CACHE_HOME='" + (cache_.Path()).string() + "'; export XDG_CACHE_HOME; exec 2>&1; " + command;
    std::FILE* pipe = ::popen(script.c_str(), "r");
    std::string out;
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
    return out;
  }

  std::string Text() const { return ReadFile(std::filesystem::path(KL_SOURCE_DIR) / GetParam().path); }

  test::TempDir cache_;
};

TEST_P(CliDocumentTest, ExamplesPrintWhatTheDocumentShows) {
  const std::vector<Example> examples = ExamplesIn(GetParam().blocks(Text()));
  ASSERT_FALSE(examples.empty()) << "no example found";
  for (const Example& e : examples) {
    EXPECT_EQ(WithoutTimes(Run(e.command)), WithoutTimes(e.shown)) << "$ " << e.command;
  }
}

TEST_P(CliDocumentTest, DescribesEveryOptionOfTheHelp) {
  const std::string text = Text();
  const std::string help = Run(std::string(GetParam().program) + " --help");
  static const std::regex option("^  --([a-z-]+)");
  std::size_t options = 0;
  for (const std::string& line : Lines(help)) {
    std::smatch m;
    if (!std::regex_search(line, m, option)) continue;
    ++options;
    std::string written;
    for (char c : "--" + m[1].str())
      written += GetParam().roff && c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(Mentions(text, written)) << "--" << m[1].str() << " is not described";
  }
  EXPECT_GT(options, 10u) << help;
}

INSTANTIATE_TEST_SUITE_P(Documents, CliDocumentTest, ::testing::ValuesIn(kDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
