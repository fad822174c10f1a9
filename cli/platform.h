#pragma once
// What the command-line tool needs of the operating system, in one place:
// its arguments and its folder, writing to stdout and stderr, whether they are
// terminals, Ctrl-C, the system's error texts and what kind of file a path
// names. platform_posix.cpp and platform_windows.cpp implement it; nothing
// else in the tool calls the system directly.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kl::cli {

/// Sets the process up for the tool while it lives and puts things back at
/// its end: a closed pipe shows as a failed write instead of ending the
/// process; on Windows the console's output code page is UTF-8 while the tool
/// runs.
class ProcessSession {
public:
  ProcessSession();
  ~ProcessSession();
  ProcessSession(const ProcessSession&) = delete;
  ProcessSession& operator=(const ProcessSession&) = delete;

private:
  unsigned savedCodePage_ = 0;
};

/// The command-line arguments after the program's name, in UTF-8. On Windows
/// they are read from the system as UTF-16 (argc and argv are not used there).
std::vector<std::string> Arguments(int argc, char** argv);

/// The tool's own folder, ending in a path separator, in the form the
/// dictionary loader opens files with (UTF-8 outside Windows, the ANSI code
/// page on Windows). `argv0` serves where the system cannot tell.
std::string ProgramFolder(const char* argv0);

/// A path in the form the loader opens files with, in UTF-8 for messages.
std::string PathForMessage(const std::string& nativePath);

enum class Stream { Out, Err };

/// True when the stream is a terminal (a console on Windows).
bool IsTerminal(Stream stream);

/// How a write ended.
struct WriteResult {
  bool Ok = true;
  bool ClosedPipe = false;  ///< nobody reads any more: not worth a message
  std::string ErrorText;    ///< the system's text, in UTF-8, when not Ok
};

/// Writes all of `size` bytes, retrying short and interrupted writes.
WriteResult Write(Stream stream, const char* data, std::size_t size);

/// From now on the first Ctrl-C (SIGINT) only makes Interrupted() true, also
/// when the parent left it ignored or blocked; a second one ends the program
/// at once, as usual. Outside Windows SIGTERM (as `timeout` and `kill` send
/// it) is taken the same way, so that a run stopped so keeps its last rows
/// and its summary too.
void CatchInterrupt();

/// Where the C library allows it, the memory of each thread is taken from the
/// system whole and kept, not grown and given back page by page: a search on
/// several threads would otherwise spend as long in the system (each step a
/// change of the address space that every core must see) as in its walk.
void KeepThreadMemory();

namespace detail {
// Set by the signal or console handler (lock-free atomics, safe there).
extern std::atomic<bool> interrupted;
inline std::atomic<int> stopStatus{130};
}  // namespace detail

/// True once Ctrl-C was pressed after CatchInterrupt. Inline: asked at every
/// level's end of the search.
inline bool Interrupted() {
  return detail::interrupted.load(std::memory_order_relaxed);
}

/// The exit status of a run that Interrupted stopped, as a shell reports a
/// program ended by the signal: 130 for Ctrl-C, 143 for SIGTERM.
inline int InterruptedStatus() {
  return detail::stopStatus.load(std::memory_order_relaxed);
}

/// The system's text (UTF-8) for an error number of the C library.
std::string ErrorText(int errorNumber);

/// What a dictionary path names.
enum class PathKind { File, Missing, Folder, Device, Special, Unreadable };
struct PathCheck {
  PathKind Kind = PathKind::File;
  std::string ErrorText;  ///< the system's text (UTF-8) for Missing and Unreadable
};
/// Looks at `nativePath` the way the dictionary loader will open it.
PathCheck CheckPath(const std::string& nativePath);

}  // namespace kl::cli
