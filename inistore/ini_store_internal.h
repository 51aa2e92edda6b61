// The configuration store's state and its own steps, behind the calls of ini_store.h: for
// the files of inistore/, their tests and the store's fuzzers and benchmark only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/save_files.h"
#include "inistore/ini_store.h"
#include "inistore/line_list.h"

namespace inistore {

// ---- Store state ---------------------------------------------------------------------

struct IniStoreState {
  // The configuration file in memory; absent means unloaded. Loaded lines stand in file
  // order and hold 1 to 255 characters each.
  std::optional<LineList> IniLines;
  std::string IniFileName;  // NAME.INI
  std::string IniBakName;   // NAME.BAK
  std::string IniTmpName;   // NAME.TMP
  // The section range that FindIniSection leaves; kept until the next lookup.
  std::int16_t IniSectionStart = 0;
  std::int16_t IniSectionEnd = 0;
  // Lets the exit hook save a loaded store; nothing changes it.
  bool IniAutoSave = true;
  // The last load found its file but could not open it, so the store holds none of it.
  // Cleared by FreeIniFile.
  bool IniLoadFailed = false;
  // The last save of a non-empty list failed to write at least one line. Cleared by
  // FreeIniFile.
  bool IniSaveFailed = false;
  // The first character of a comment line; nothing changes it.
  char IniCommentChar = ';';
  // The last load ran to its end: the store holds its whole file (or there was no file).
  // False while a load runs and after a load whose open failed; only then may the store
  // be saved over its file. Cleared by FreeIniFile.
  bool IniLoadComplete = false;
  // The file the last load read (its identity, size and last change; `exists` false when
  // there was none): a save replaces only that file. Cleared by FreeIniFile.
  dos::FileIdentity IniLoadedIdentity;
  // The bytes of that file, every one of them (also those after a Ctrl-Z), as the load
  // read them: a save proves by them that the file it moved to the backup is the one read.
  // Empty when there was no file, or the bytes after the text could not be read. Cleared by
  // FreeIniFile.
  std::optional<dos::BytesHash> IniLoadedBytes;
  // The file changed while the last load read it (its identity at the end of the read was
  // not the one at the start): what the store holds may be half old, half new, and is never
  // written back. Cleared by FreeIniFile.
  bool IniReadWhileChanged = false;
  // The exit hook that was current when InitIniStore registered IniExitHook.
  dos::ExitHook IniPrevExitHook = nullptr;
  // What the program reads, for the load's warnings; empty: none.
  std::vector<IniKnownSection> IniKnownSections;
  // The names under which the last successful save wrote the file and kept the previous
  // one (empty when there was no previous file).
  std::string IniSavedName;
  std::string IniSavedBakName;
  // What that save's backup holds, where it is not the previous file: the words that name
  // it ("site.bak was changed during the save: it holds that change"); empty otherwise.
  std::string IniSavedBakNote;
  // The file that last save replaced was what this run's own report had left in the
  // configuration's place (written over it, or erased it).
  bool IniSavedOverOwn = false;
  // The file that FindIniFile found under IniFoundName, for the next load of that name
  // (which takes it); empty when there is none.
  std::string IniFoundName;
  dos::FoundFile IniFound;
};

// The one store of the process.
extern IniStoreState Store;

// Run by the termination sequence only: puts the previous exit hook back first (so a
// failure inside its own save does not call it again), saves a loaded store when
// IniAutoSave is set (WriteIniString(IniFileName, "NILL", "NILL", "NILL"), result not
// looked at), then FreeIniFile.
void IniExitHook();

// ---- The store's own steps ---------------------------------------------------------

// `text` with a to z turned into A to Z; nothing else changes.
std::string UpperCaseStr(std::string_view text);

// The name part of a path: the text after its last "\", "/" or ":", up to but not
// including the first "." that follows, cut to 8 characters; empty when nothing stands
// there. Letter case is kept.
std::string IniNamePart(std::string_view path);

// "[" section "]", cut to 255: the header line of a section, as lookups seek it and as
// updates build it (a name of 254 or more characters loses the "]").
std::string IniHeaderLine(std::string_view section);

// Sets IniFileName, IniBakName and IniTmpName to the upper-cased name part of `path` (cut
// to 255 first) followed by ".INI", ".BAK" and ".TMP".
void SetIniFileNames(std::string_view path);

// The name that the backup or the temporary file takes beside a configuration file
// spelled `host_name` on the host: that name up to its last "." (the whole name without
// one), a ".", and `extension` ("BAK", "TMP") in lower case when the host name's
// extension has no capital letter and some small one, in upper case otherwise.
std::string IniSiblingName(std::string_view host_name, std::string_view extension);

// The file switch that begins every request: when the upper-cased name parts of
// IniFileName and of `file` (cut to 255) differ, FreeIniFile releases the store. Runs
// before SetIniFileNames takes the new names.
void IniFileSwitch(std::string_view file);

// Reads the next line of `file` (open for reading) into `line`, without its line end: CR
// dropped, the characters beyond the 255th skipped up to the LF, the end at the physical
// end of the file or before its first Ctrl-Z. Fail-fast: a read error ends the run as a
// run-time error with the host's code. `cut`, when given, tells whether characters were
// skipped.
void ReadRawLine(dos::TextFile& file, std::string& line, bool* cut = nullptr);

// FileExists, handing on the file found (dos::FindFile) to the open that follows.
bool FileExists(std::string_view name, dos::FoundFile* found);

// A configuration file for `path` that a lookup does not find may be in the middle of
// another run's save: this takes the lock that saves hold (waiting for that save to end),
// so that a second look sees the folder as no save leaves it. In a folder that takes no
// lock, it waits, a few seconds at most, while the temporary file is there and the
// configuration is not. Returns what IniEndWait takes, or -1 when no wait could be made.
std::intptr_t IniWaitForSaves(std::string_view path);
void IniEndWait(std::intptr_t lock);

// The configuration file for `path` is missing and no save is running: a save was cut
// short. A warning names its backup and temporary file and how to get it back.
void WarnOfInterruptedSave(std::string_view path);

// FreeIniFile, then builds IniLines from IniFileName: an empty list when FileExists does
// not find the file; an empty list and IniLoadFailed when it cannot be opened; otherwise
// its non-empty lines. IniLoadComplete is set when the load has run to its end without
// IniLoadFailed.
void LoadIniFile();

// Finds the first header named "[" section "]" (cut to 255) ignoring ASCII letter case and
// sets the section range: found at s, IniSectionStart = s and IniSectionEnd = the next
// header line's position, or Count - 1 when no header follows; not found (or an empty
// list), both Count. The store must be loaded.
bool FindIniSection(std::string_view section);

// Splits `line`: a comment line gives the key IniCommentChar (one character) and leaves
// `value` alone; any other line gives the text before its first "=" as the key (empty
// without "=") and sets `value` to the text after it (the whole line without "=").
std::string SplitIniLine(std::string_view line, std::string& value);

// The position of the first line in the range of `section` (its header through
// IniSectionEnd, both included) whose key equals `key` ignoring ASCII letter case; the
// stored line's value goes into `value`, which is changed only then. -1 when the section
// exists but has no such key, -2 when there is no such section. The range holds the
// section's own header and, when one follows, the next header, both split like any line:
// the empty key finds the section's header, the key ";" its first comment line. The store
// must be loaded.
std::int16_t FindIniKey(std::string_view section, std::string_view key, std::string& value);

// The files keep the host's spelling: when the lookup finds IniFileName, the host name of
// that entry takes the place of IniFileName, and IniSiblingName of it the places of
// IniBakName and IniTmpName (an existing backup under another spelling is found by the
// lookup all the same, and is the one replaced).
//
// Other runs may save the same file, and other programs act in its folder, so a save:
//  - holds the lock of the folder that saves take in turn; when another run holds it for a
//    few seconds, nothing is touched;
//  - replaces only the file the load read: when IniFileName is no longer that file (its
//    identity, size or last change differ, or it appeared or went away), nothing is
//    touched;
//  - removes a stale IniTmpName (a link itself, never what it leads to), creates it new
//    (never through a link), writes IniLines to it, each line followed by CR LF and every
//    header line but the list's first preceded by an empty line, gives it the mode and group
//    of IniFileName, forces it to the disk and closes it;
//  - when IniFileName exists: removes IniBakName (a link, a read-only file refuses) and
//    renames IniFileName to IniBakName; then renames IniTmpName, once it is seen to be the
//    file just written, to exactly the host name IniFileName had, and forces the folder to
//    the disk.
// Each step runs only when every earlier one succeeded: a failed create, line write, flush
// or close leaves the temporary file and touches nothing else; a failed delete leaves the
// configuration and the backup; a failed first rename leaves the configuration (the old
// backup is gone); a failed last rename leaves the configuration only as the backup and as
// the temporary file. A save that fails says on the standard error why, and where the
// configuration now is. IniSaveFailed records whether a line failed to be written (an empty
// list leaves it alone). Returns true when IniSaveFailed is false and every step succeeded.
// A store that does not hold its whole file (IniLoadComplete false) is not saved: false,
// and no file is touched. Records every outcome (IOResult) and never ends the run.
bool SaveIniFile();

}  // namespace inistore
