// DOS services: the one seam between look_cat and its host.
//
// Everything the listing run and the configuration store need from the operating system
// comes through here, with DOS results and DOS error codes: the command line and program
// path, the current directory, the date, the directory search, text files with their
// 128-byte buffers, the pending I/O error code, and the termination sequence with its
// exit-hook chain and run-time error report. No host header is visible from this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/source_line.h"
#include "host/host_codes.h"

namespace dos {

// ---- Limits of the system ------------------------------------------------------------

inline constexpr std::size_t kMaxText = 255;  // every string
// A file name or a search pattern is a text like any other. The DOS tool held them in
// 79 characters; on today's hosts a longer path is ordinary, and cutting it would write a
// report under another name or miss a file that is there, so names are used whole.
inline constexpr std::size_t kMaxFileName = kMaxText;

// The first `limit` bytes of `text`: how every longer text is stored, without notice.
std::string Cut(std::string_view text, std::size_t limit = kMaxText);

// Letter case as DOS folds it (UpperAsciiChar, in host/host_codes.h): a to z turned into
// A to Z; every other byte, national letters included, stays.
std::string UpperAscii(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` without the blanks (spaces and tabs) at its two ends: what a user who wrote them
// around a name or a value meant; the system itself never trims.
std::string_view TrimBlanks(std::string_view text);

// ---- Error codes ---------------------------------------------------------------------
//
// The codes themselves are in host/host_codes.h: the host calls return them too.

// A short English text for a code ("access denied"), for the diagnostic on stderr: the
// text a layer above registered for its own run-time errors, else the services' own.
std::string_view ErrorText(int code);
// Registers the text of a run-time error code that a layer above raises itself (the
// store's line-list limits). `text` must outlive the run: a literal. A few codes at most.
void RegisterErrorText(int code, std::string_view text);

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

// Whether the termination sequence has begun is Terminating() of host/host.h, where the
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

// A DOS path as the host names it, for those lines: the host path of the entry that the
// lookup finds, or of the name as it would be created; the text as given when not even
// its folder can be found.
std::string HostPathOf(std::string_view dos_path);
// The host's current directory, for those lines; empty when the host cannot give it.
std::string HostCurrentDir();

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

// True when two files found are one entry of the host, as SameHostEntry tells it of two
// names; false when either was not found.
bool SameFoundFile(const FoundFile& a, const FoundFile& b);

// FindFirst for `name`, with its result, and with the entry found in *file when `name` has
// no wildcards (host_path empty otherwise, or when nothing is found).
int FindFile(std::string_view name, std::uint8_t attr, FoundFile* file);

// True when the mask of `pattern` (the text after its last "\", "/" or ":") has wildcards
// and cannot be made into the DOS template (a second dot, a leading dot): the search
// rejects it with 3 whatever the folder holds.
bool SearchMaskRejected(std::string_view pattern);

// ---- Host names ----------------------------------------------------------------------

// The host name (the last component, spelled as the host keeps it) of the entry that the
// lookup finds for `path`. Returns 0 with `name`, 2 when nothing is found, or the code of
// a path that cannot be resolved or a folder that cannot be read.
int HostNameOf(std::string_view path, std::string* name);

// True when the two paths lead to one existing entry of the host.
bool SameHostEntry(std::string_view a, std::string_view b);

// ---- Text files ----------------------------------------------------------------------

inline constexpr std::size_t kTextBufferSize = 128;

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
};

// Gives the file its name (at most 255); the file counts as closed.
void AssignFile(TextFile& file, std::string_view name);

// Function 3Ch: creates the named file for writing, or empties it when it exists (an empty
// name is the standard output). An open file is closed first. Fails with 5 for a read-only
// file or a directory, 3 for a missing directory.
void RewriteFile(TextFile& file);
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
// The full buffers of a regular disk file's checked lines may wait in memory and reach
// the host in one larger write, where nothing can tell the difference: they are written
// before any other service call but FindNext (which answers from the search's snapshot
// and asks the host nothing) and before the run ends, however it ends. When that write
// fails or falls short, the buffers are written again one by one from where the first
// began, as 128-byte writes, and the first that fails ends the run as the CheckIO of the
// statement that filled it: the same code, the same place, the file as those writes
// leave it. Between such statements the caller changes nothing that outlasts the run
// other than through a service. `what` must outlive the run (a literal).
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

// ---- Replacing a file where others act in its folder ---------------------------------
//
// A save writes its new file beside the one it replaces and moves it into place while
// other runs of the tool and other programs act in the same folder. Names are DOS paths
// resolved as for any file operation. A call that fails leaves its code pending, as every
// file service does, and returns it; LastFailureText says what failed.

// Which file of the host a name stands for, with its size, its last change of content and
// its last change of any kind (which a copy that puts the modification time back still
// moves): two are equal only for one unchanged file. `links` is how many names the file
// has (0 where the host does not tell); it and `link` take no part in the comparison.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t file_id = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  std::uint32_t links = 0;
  bool link = false;  // the name is a symbolic link to the file (IdentityOfName only)
  bool operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && file_id == other.file_id &&
           size == other.size && modified == other.modified && changed == other.changed;
  }
};

// The file an open disk file is; `exists` false for a device or the console, or when the
// host cannot tell.
FileIdentity IdentityOf(const TextFile& file);
// As IdentityOf, for the save: 0, or the host's code, left as the failure of examining
// the file. `exists` false for a device or the console.
int IdentityOfOpen(const TextFile& file, FileIdentity* out);
// The file the lookup finds for `name` now, a link followed (`link` set): 0, with `exists`
// false when nothing is found, or the code of the lookup.
int IdentityOfName(std::string_view name, FileIdentity* out);
// The same file, unchanged but for its change time, which a rename of it moves on some
// hosts.
inline bool SameFileMoved(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.device == b.device && a.file_id == b.file_id &&
         a.size == b.size && a.modified == b.modified;
}

// The configuration's file followed through this run's own services. After FollowFile
// (the identity of a file this run read), every open for writing, close and erase of this
// run that reaches that file, or creates a file in the place where this run erased it,
// keeps what this run left there: a report may name the configuration. FollowedFileLeft
// is false while this run has not written to or erased the file; otherwise *out is the
// file as this run left it (exists false after an erase; a file still open for writing as
// it is now; after an erase, *erased_name is the host name the file had). FollowFile with
// an identity that does not exist follows nothing.
void FollowFile(const FileIdentity& file);
bool FollowedFileLeft(FileIdentity* out, std::string* erased_name);

// Takes the lock that saves in the folder of `name` hold in turn: 0 with it in *lock, 33
// when another process held it for a few seconds, or the host's code. The host releases
// it when the process ends, however it ends; nothing is left in the folder.
int LockFolderOf(std::string_view name, std::intptr_t* lock);
void UnlockFolder(std::intptr_t lock);

// Removes the entry that the lookup finds for `name`, or, when it finds none, the entry of
// exactly that name (a link that leads nowhere): a link is removed itself, never what it
// leads to. 0 also when there is none; 5 for a folder, a device or a read-only file. With
// `links_only`, anything but a link is left as it is (0).
int RemoveEntry(std::string_view name, bool links_only = false);

// Function 5Bh: creates the named file new, for writing, under the name as written; any
// entry of that name (in any letter case, a link included) gives 5. Nothing is ever
// created or written through a link.
void CreateNewFile(TextFile& file);

// Gives the open disk file the permissions of the file `from`: its mode and group (its
// attributes on Windows). *owner_kept is false when `from` belongs to another user or to
// a group this user cannot give, which the new file then does not keep.
int CopyPermissions(std::string_view from, TextFile& file, bool* owner_kept);

// Function 56h: renames the (closed) file `from` to exactly `host_name` in its folder.
// The rename never replaces an entry: one in the way gives 5. With kAnySpelling, DOS's
// rule, an entry that the lookup finds under the new name in any spelling (another letter
// case, its DOS name) is in the way. With kExactSpelling, only an entry of exactly that
// name is; one equal to it only ignoring letter case is another file and stays as it is.
enum class RenameTarget { kAnySpelling, kExactSpelling };
int RenameFile(std::string_view from, std::string_view host_name,
               RenameTarget target = RenameTarget::kAnySpelling);

// While set, a lookup whose start (the current folder) the host cannot give fails with the
// host's code, as any lookup that cannot tell does, instead of ending the run: a save
// records every failure and is never cut off between its renames.
void RecordLookupFailures(bool record);

// Forces the renames made in the folder of `name` onto the disk.
int SyncFolderOf(std::string_view name);

// The last failure of a service in words: what it did, to which name, and why
// ("renaming SITE.TMP: access denied (Permission denied)").
std::string LastFailureText();
// The same words for a code that a service returned without leaving it pending (a
// search), with the host's own words where the host made the failure.
std::string FailureTextOf(int code, std::string_view verb, std::string_view name);

}  // namespace dos
