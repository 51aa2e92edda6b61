// The configuration store, its front door: the calls the program makes. One INI file held
// in memory as an ordered list of its lines; the steps behind these calls, and the store's
// state, are inistore/ini_store_internal.h, for the files and tests of inistore/ alone.
//
// The store answers requests for the value of a key in a named section, as text or as a
// 16-bit integer with a default for whatever is missing; sets and deletes keys and
// sections; writes the file back through a temporary file, keeping the previous file as
// the backup; and saves a store that is still loaded when the run ends.
//
// Files. The store serves one file at a time, NAME.INI, where NAME is the name part of the
// path given in the last request (see IniNamePart), upper-cased. Its backup is NAME.BAK and
// its temporary file NAME.TMP. The three names never hold a directory: the store's files
// always lie in the current directory, whatever directory the request names. All file
// access goes through the DOS services (dos/dos.h).
//
// How a file is read:
//  - from its start to its physical end or to its first Ctrl-Z (1Ah), whichever comes
//    first; a line ends at LF; every CR is dropped wherever it stands (so CR LF and LF line
//    ends read alike, and a file whose lines end in CR alone is one long line); a last
//    line without LF counts; a line longer than 255 characters keeps its first 255; empty
//    lines are dropped; every other line is kept exactly as read.
//  - A header line is a line whose first character is "[". Its name is its text up to and
//    including its first "]", compared ignoring ASCII letter case with "[" name "]"; text
//    after that "]" is ignored; a header without "]" ends the section before it but is
//    never found. Lines ahead of the first header belong to no section.
//  - A comment line starts with IniCommentChar (";"); key lookups pass over it.
//  - Every other line is a key line: the key is the text before its first "=", the value
//    the text after it, neither trimmed. A line without "=" has the empty key and its
//    whole text as its value. Keys compare ignoring ASCII letter case; blanks count.
//  - The first of two equal headers counts, and in a section the first of two equal keys.
//
// Letter case is folded for the ASCII letters a to z only. Texts, file names included, are
// at most 255 characters; longer arguments are cut without notice.
//
// Failures. A file that is missing is no error (the store is loaded without lines). A file
// that exists but cannot be opened leaves the store loaded without lines and IniLoadFailed
// set. A read error while loading ends the run at once as a run-time error with the
// host's code; so does memory that runs out (203) and a 16381st line (214). Saving never
// ends the run: it records every outcome and answers with a result.
//
// Exit hook. InitIniStore puts IniExitHook on the exit-hook chain of the termination
// sequence. When a run ends (normally, by a halt, a run-time error or Ctrl-C) with the
// store loaded, the hook saves it and releases it. A store that does not hold its whole
// file -- the file could not be opened, or the load was cut short by a run-time error or
// Ctrl-C -- is never written over that file: the save is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace inistore {

// The sentinel text of WriteIniString.
inline constexpr std::string_view kIniNill = "NILL";

// ---- What the program reads ---------------------------------------------------------
//
// The program tells the store which sections and keys it reads, so that the load can say,
// as a warning on the standard error with the file's name and the line's number, which
// lines of the file it cannot use as the user meant: a key of a known section that is
// never read (with the known key it is a plain slip for), a known key given again in its
// section (the first is found), a known section given again (the first is found), a line
// of a known section that is no key, no comment and not blank, blanks around a known key,
// blanks inside the brackets of a known section's header, a section that is not known and
// not numbered (with the known name it is a plain slip for), a byte-order mark that hides
// the header of the first line, a line cut at 255 characters. A plain slip is one byte
// put in, left out or changed, or two neighbours swapped. Numbered sections that the
// program cannot read are its own to name, as only it knows how many it lists. Nothing
// the store holds or answers changes because of it; with no known sections it says
// nothing.
struct IniKnownSection {
  std::string name;               // the section's name; for numbered sections their prefix ("DIR")
  bool numbered = false;          // the name followed by a number (IniSectionNumberOf)
  std::vector<std::string> keys;  // compared ignoring ASCII letter case
};

// A section name read as a numbered one: a prefix, in any ASCII letter case, followed by
// decimal digits and nothing else. The program names its numbered sections with the
// prefix and the number's decimal text, so only digits without a leading zero name a
// section it can read ("DIR7"; never "DIR07" or "DIR0").
struct IniSectionNumber {
  bool numbered = false;     // the prefix and one or more digits, nothing else
  bool formed = false;       // numbered, and the digits begin with 1 to 9
  std::uint32_t number = 0;  // the digits' value, UINT32_MAX when it is larger
};
IniSectionNumber IniSectionNumberOf(std::string_view name, std::string_view prefix);

// ---- Public operations ---------------------------------------------------------------

// What the program reads, for the load's warnings (see IniKnownSection); replaces what
// was given before. An empty list: no warnings.
void SetIniKnownSections(std::vector<IniKnownSection> sections);

// True when the last load found its file but could not open it, so that the store holds
// none of it (every read gives its default). Cleared by FreeIniFile.
bool IniLoadFailed();

// Forgets everything the store holds and knows, as a fresh process has it (the exit hook
// stays registered where InitIniStore put it): for tests that run the program's steps
// more than once.
void ResetIniStore();

// True when an ordinary file of that name (at most 255) is found: a directory search with
// the attribute mask 20h succeeds. Read-only files count; hidden and system files,
// directories and devices do not. A wildcard pattern counts when any ordinary file
// matches it. Needs no loaded store.
bool FileExists(std::string_view name);

// Looks up `key` in `section` of the file named by `file`: `value` becomes the key line's
// value, or `default_value` when the section or the key is missing. Returns the length of
// `value`, 0 to 255. First the file switch (IniFileSwitch), then SetIniFileNames with
// `file`, then a load when the store is unloaded. `file` is cut to 255 characters and only
// its name part matters; section, key and default are cut to 255.
std::int16_t ReadIniString(std::string_view file, std::string_view section, std::string_view key,
                           std::string& value, std::string_view default_value);

// As ReadIniString with the decimal text of `default_value` as the default; `value`
// becomes the text converted by the number rule (ParseIniNumber), its low 16 bits taken as
// a signed number, or `default_value` when the text is no number. Returns the length of
// the text found (or of the default's text); a failed conversion does not change it.
std::int16_t ReadIniInteger(std::string_view file, std::string_view section, std::string_view key,
                            std::int16_t& value, std::int16_t default_value);

// The store's one update operation; the first rule whose test holds is applied:
//  1. section, key and value all "NILL" in any letter case: SaveIniFile;
//  2. key and value both exactly "NILL": the section is deleted (its header and its lines
//     up to the next header or the end of the list; only the first section of that name);
//  3. value exactly "NILL": the key line is deleted;
//  4. otherwise the key line key "=" value (cut to 255) is set: it replaces the first line
//     of the section with an equal key, or is inserted after the section's last line, or,
//     when the section is missing, "[" section "]" (cut to 255) and the key line are
//     appended to the list.
// A located header line is never replaced or deleted by rules 3 and 4. Missing sections
// and keys are no error. Returns 0 when a save was requested and succeeded, -1 in every
// other case, a successful set or delete included. The file switch and a load come first,
// as in ReadIniString; all arguments are copied first, so IniFileName may be passed.
std::int16_t WriteIniString(std::string_view file, std::string_view section, std::string_view key,
                            std::string_view value);

// Releases the store: frees every line and the list (the store becomes unloaded) and
// clears IniLoadFailed, IniSaveFailed and IniLoadComplete. The file names and the section
// range stay. Nothing is saved. May be called at any time, any number of times.
void FreeIniFile();

// The store's start-up step, run once before any other store operation: marks the store
// unloaded and makes IniExitHook the current exit hook, keeping the previous one.
void InitIniStore();

// The name of the configuration file that the store reads for `path`: IniFileName as
// SetIniFileNames would set it.
std::string IniFileNameFor(std::string_view path);

// Whether the configuration file `name` (at most 255) is there, as FileExists finds it.
// A file that FileExists does not find may be in the middle of another run's save, which
// moves the configuration of `path` aside between its renames: the end of that save is
// waited for and `name` looked for again. Returns false when it is still missing; a save
// that was cut short (its backup or temporary file left beside the missing file of `path`)
// is then named in a warning, with how to get the configuration back.
// *found receives the file found (dos::FindFile).
bool ConfigFileFound(std::string_view name, std::string_view path, dos::FoundFile* found);

// Looks for the configuration file that the store reads for `path` (IniFileNameFor), as
// FileExists does, and returns whether it is there, with the file found in *found. Where
// it is not found, another run's save may be between its renames: the end of that save is
// waited for, and the file looked for again, as the load does. The next load of that file
// opens what was found here, and does not look for it again.
bool FindIniFile(std::string_view path, dos::FoundFile* found);

// The section names of the loaded store, in file order: the text of every header line
// between its "[" and its first "]" (headers without "]" have no name and are left out).
std::vector<std::string> IniSectionNames();

// The number rule: blanks (spaces only) skipped, one optional "+" or "-", then "$" and
// hexadecimal digits or decimal digits, up to the end of the text. False for anything
// else (a trailing blank, an empty or all-blank text, a sign or "$" without digits). A
// decimal number must fit the signed 32-bit range; a hexadecimal one may fill 32 bits,
// taken as two's complement, and the sign applies after that.
bool ParseIniNumber(std::string_view text, std::int32_t& number);

}  // namespace inistore
