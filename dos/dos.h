// DOS services: the one seam between look_cat and its host.
//
// Everything the listing run and the configuration store need from the operating system
// comes through here, with DOS results and DOS error codes: the command line and program
// path, the current directory, the date, the directory search, text files with their
// 128-byte buffers, the pending I/O error code, and the termination sequence with its
// exit-hook chain and run-time error report. Beside it: the texts of the system
// (dos/texts.h), the host's names of DOS paths for the standard error (dos/host_names.h),
// and the steps of the configuration's save (dos/save_files.h). No host header is visible
// from this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/codes.h"
#include "dos/source_line.h"
#include "dos/texts.h"

namespace dos {

// ---- Error codes ---------------------------------------------------------------------
//
// The codes themselves are in host/host_codes.h: the host calls return them too.

// A short English text for a code ("access denied"), for the diagnostic on stderr: the
// text a layer above registered for its own run-time errors, else the services' own.
std::string_view ErrorText(int code);
// Registers the text of a run-time error code that a layer above raises itself (the
// store's line-list limits). `text` must outlive the run: a literal. A few codes at most.
void RegisterErrorText(int code, std::string_view text);

// The last failure of a service in words: what it did, to which name, and why
// ("renaming SITE.TMP: access denied (Permission denied)").
std::string LastFailureText();
// The same words for a code that a service returned without leaving it pending (a
// search), with the host's own words where the host made the failure.
std::string FailureTextOf(int code, std::string_view verb, std::string_view name);

// ---- Pending I/O error code ----------------------------------------------------------
//
// One code for the whole process. Every failing file or console operation leaves its code
// here; a later failure overwrites it, a success never clears it. While a code is pending,
// text writes, line ends, character reads and end-of-file tests do nothing (a read yields
// Ctrl-Z, the end-of-file test true); naming, opening, creating, appending, closing,
// deleting and renaming still run.

// The pending code, which is reset to 0 in the same step (the recording style).
int IOResult();
// The pending code, left as it is.
int PendingIOCode();

// Fail-fast style: when a code is pending, ends the run at once as a run-time error with
// that code. `what` names the object for the diagnostic ("report file", "configuration
// file"); the reported place is taken from the failed operation and the caller's line.
void CheckIO(std::string_view what = {}, SourceLine where = SourceLine::Current());

// ---- Termination ---------------------------------------------------------------------

using ExitHook = void (*)();

// The current exit hook (null: none). A module that needs work done at the end keeps the
// current hook and puts its own in its place; its hook first puts the kept one back.
ExitHook CurrentExitHook();
void SetExitHook(ExitHook hook);

// Ends the run with `code`: the exit hooks run (each with the pending code reset to 0), the
// standard files are closed, and the process ends with the low byte of `code`.
[[noreturn]] void Halt(int code);

// Ends the run as run-time error `code`: as Halt, then the line
// "Runtime error NNN at SSSS:OOOO." on the standard output. SSSS is the int 21h function
// of the failed service (0000 when no service failed), OOOO the source line, in hex, of the
// statement that tested it. One line naming the failure in words goes to stderr.
[[noreturn]] void RunError(int code, std::string_view what = {},
                           SourceLine where = SourceLine::Current());

// A warning that the end of the run writes on the standard error, after the exit hooks,
// should the run end before ClearEndNote: what a save that is cut off there (memory ran
// out) leaves where. Kept in fixed storage (its first 1000 bytes or so); nothing is
// allocated when it is written.
void SetEndNote(std::string_view warning);
void ClearEndNote();

// Whether the termination sequence has begun is host::Terminating() of host/host.h, where the
// backends read it too.

// ---- The standard error --------------------------------------------------------------
//
// The standard output, the files and the exit codes are the DOS tool's; the standard error
// says in words what a user of this host needs to know, one line per matter, nothing when
// all is well. Every line begins "look_cat: ", a warning's "look_cat: warning: ". Each is
// one write through the host's diagnostic call; a failure to write it (a closed standard
// error, a pipe that is full or has no reader) is ignored and changes nothing else.

void Note(std::string_view text);
void Warn(std::string_view text);
// A line of the version text (--version), which the GNU form writes without the prefix.
// Nothing else writes a line without it.
void VersionLine(std::string_view text);

// The host's names of DOS paths, for those lines, are dos/host_names.h.

// ---- Start-up, command line, program path, date, current directory -------------------

// Prepares the services: records the command line, installs the Ctrl-C handler (the run
// then ends with code 255 at the next service call, or at once from a blocked call), makes
// a broken pipe an error code instead of a signal, makes exhausted memory run-time error
// 203, and opens the standard input and output. Called once, first thing in main.
void StartUp(int argc, char** argv);

// Arguments as DOS splits its command tail: a maximal run of characters above 20h; no
// quoting. ParamStr(0) is the program's own path in DOS form (empty when the host cannot
// tell); ParamStr(i) beyond ParamCount() is empty.
int ParamCount();
std::string ParamStr(int index);

// Functions 19h + 47h: drive letter, colon, backslash, then the path without a trailing
// backslash (the root is those three characters). When the host cannot give it (3 for a
// folder that another process removed), the run ends with that run-time error.
std::string CurrentDir();

// Function 2Ah: the host's local date.
Date GetDate();

// ---- Directory search (4Eh, 4Fh) -----------------------------------------------------

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeId = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kAttrAnyFile = 0x27;  // every file, no directory

// The size first: the name and the attributes share its alignment (24 bytes, not 32).
struct FoundEntry {
  std::uint64_t size = 0;
  std::array<char, 12> name;  // DOS name, upper case, 8.3 form, padded with '\0'
  std::uint8_t attr = 0;
};

struct SearchRec {
  // The entry found by the last successful step.
  std::string name;
  std::uint64_t size = 0;
  std::uint8_t attr = 0;
  // The snapshot taken at the first step, in DOS-name order, and the next one to return.
  std::vector<FoundEntry> snapshot;
  std::size_t next = 0;
};

// The first search step: the pattern (at most 255) is a directory and a mask; `attr` admits
// hidden, system and directory entries by their bits. Returns 0 with the first entry in
// `rec`, 18 when nothing matches, or a failure code (3: no such directory), the entry then
// unchanged. The directory is read once here; later changes do not affect this search.
int FindFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec);
// The next step: 0 with the next entry, 18 when there is none.
int FindNext(SearchRec& rec);

// A file found by its name, handed on to the step that opens it (ResetFile), so that the
// name is not looked up again.
struct FoundFile {
  std::string host_path;  // the entry found; empty when none was handed on
  std::string host_name;  // its name as its folder lists it (as HostNameOf gives it)
  bool regular = false;
  std::uint64_t device = 0;  // which entry of the host it is, where the host tells
  std::uint64_t file_id = 0;
};

// True when two files found are one entry of the host: the same device and file number,
// or, where the host numbers none, the same host path in any letter case. False when
// either was not found.
bool SameFoundFile(const FoundFile& a, const FoundFile& b);

// FindFirst for `name`, with its result, and with the entry found in *file when `name` has
// no wildcards (host_path empty otherwise, or when nothing is found).
int FindFile(std::string_view name, std::uint8_t attr, FoundFile* file);

// True when the mask of `pattern` (the text after its last "\", "/" or ":") has wildcards
// and cannot be made into the DOS template (a second dot, a leading dot): the search
// rejects it with 3 whatever the folder holds.
bool SearchMaskRejected(std::string_view pattern);

// ---- Text files ----------------------------------------------------------------------

inline constexpr std::size_t kTextBufferSize = 128;

// The bytes of a file, as a 64-bit FNV-1a hash of them and their count: a save tells by it
// whether a file holds the bytes that a load read. Plain data.
struct BytesHash {
  std::uint64_t value = 14695981039346656037ULL;
  std::uint64_t size = 0;
  void Add(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      value = (value ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
    }
    size += count;
  }
  bool operator==(const BytesHash& other) const = default;
};

// A text file variable. Plain data: only the functions below change it.
struct TextFile {
  enum class Mode { kClosed, kInput, kOutput };
  enum class Kind { kNone, kDisk, kConsoleOut, kConsoleIn, kNull };

  std::string name;  // as assigned, at most 255; empty: the standard input or output
  Mode mode = Mode::kClosed;
  Kind kind = Kind::kNone;
  std::intptr_t handle = -1;
  std::array<char, kTextBufferSize> buffer{};
  std::size_t buffer_used = 0;  // output: bytes held; input: bytes read into the buffer
  std::size_t buffer_pos = 0;   // input: the next byte to deliver
  bool host_eof = false;        // input: the host has no more bytes
  // Output to a regular disk file whose every write so far succeeded: where the next full
  // buffer lands in the file. Only such a file lets the buffers of its checked lines wait.
  bool may_wait = false;
  std::uint64_t position = 0;
  // Input: where set, every byte read from the host is added to it, in the file's order.
  BytesHash* hash = nullptr;
};

// Gives the file its name (at most 255); the file counts as closed.
void AssignFile(TextFile& file, std::string_view name);

// Function 3Ch: creates the named file for writing, or empties it when it exists (an empty
// name is the standard output). An open file is closed first. Fails with 5 for a read-only
// file or a directory, 3 for a missing directory.
void RewriteFile(TextFile& file);
// Function 5Bh: creates the named file new, for writing, under the name as written; any
// entry of that name (in any letter case, a link included) gives 5. Nothing is ever
// created or written through a link.
void CreateNewFile(TextFile& file);
// Function 3Dh: opens the named file for reading (an empty name is the standard input).
void ResetFile(TextFile& file);
// ResetFile of a file that FindFile found (`found`): its entry is opened, and its name is
// not looked up again. Without an entry found (host_path empty), ResetFile(file).
void ResetFile(TextFile& file, const FoundFile& found);
// Opens the named file for writing at its end; a Ctrl-Z in its last 128 bytes first cuts
// the file at the first such Ctrl-Z. Fails with 2 for a missing file, 5 for a read-only one.
void AppendFile(TextFile& file);

// One output statement: the bytes go into the 128-byte buffer, which reaches a disk file
// when it is full; console output is written at the end of the statement. Not open for
// output: 105.
void WriteText(TextFile& file, std::string_view text);
// One output statement of `text` followed by CR LF.
void WriteLine(TextFile& file, std::string_view text = {});
// WriteLine followed at once by CheckIO(what, where): the fail-fast line of a report.
// The file's full buffers may wait in memory when it is a regular disk file. Waiting
// buffers reach the host in one write before any other service but FindNext, and before
// the run ends, however it ends. A failed or short write is made again as 128-byte writes
// from the first buffer on. The first of those that fails ends the run as the CheckIO of
// the statement that filled its buffer: the same code, the same place, the file as those
// writes leave it. The caller changes nothing that outlasts the run between such
// statements, other than through a service. `what` must outlive the run (a literal).
void WriteLineChecked(TextFile& file, std::string_view text, std::string_view what,
                      SourceLine where = SourceLine::Current());

// The next byte; Ctrl-Z (1Ah) at the end of the file. Not open for input: 104.
char ReadChar(TextFile& file);
// True at the physical end of the file and before its first Ctrl-Z, which it does not
// consume. Not open for input: 104 (and true).
bool AtEof(TextFile& file);
// Of the bytes an input file's buffer already holds, takes the lines that are nothing but
// CRs before their LF, as reading them byte by byte would, and returns how many. No host
// call is made: the lines past the buffer are left for the next one.
std::size_t SkipEmptyBufferedLines(TextFile& file);
// Of the bytes an input file's buffer already holds, passes over those before the next LF
// or Ctrl-Z, as reading them one by one would, but for the buffer's last byte, which is
// left to be read; true when one of them was not a CR. No host call is made.
bool SkipBufferedLineRest(TextFile& file);

// Function 3Eh: writes what the buffer holds and closes the file; the standard files stay
// open. Not open: 103.
void CloseFile(TextFile& file);
// Function 41h: deletes the named (closed) file. Fails with 2 when missing and for the
// empty name (the standard output cannot be deleted), 5 for a read-only file, a directory,
// or anything else that is not a regular file (NUL and CON, a device, a FIFO, a socket).
void EraseFile(TextFile& file);
// Forces what the host holds of the open file onto the disk (after its buffer is written).
void SyncFile(TextFile& file);

// The standard output as a text file: every console write of the system goes through it.
TextFile& Output();

// Function 56h: renames the (closed) file `from` to exactly `host_name` in its folder.
// The rename never replaces an entry: one in the way gives 5. With kAnySpelling, DOS's
// rule, an entry that the lookup finds under the new name in any spelling (another letter
// case, its DOS name) is in the way. With kExactSpelling, only an entry of exactly that
// name is; one equal to it only ignoring letter case is another file and stays as it is.
enum class RenameTarget { kAnySpelling, kExactSpelling };
int RenameFile(std::string_view from, std::string_view host_name,
               RenameTarget target = RenameTarget::kAnySpelling);

}  // namespace dos
