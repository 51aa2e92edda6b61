// The DOS names of a folder and its listing, written as the rules read and with no speed in
// mind: the plain model that the differential tests and the fuzz target hold the product's
// naming and search against. It uses nothing of the product, and it is never linked into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listing_reference {

// a to z as A to Z; every other byte as it is.
std::string Upper(std::string_view text);

// A byte DOS takes in a name: A-Z, 0-9, ! # $ % & ' ( ) - @ ^ _ { } ~ `, and 80h to FFh.
bool IsDosNameChar(unsigned char c);

// 1 to 8 name bytes, then optionally a dot and 1 to 3 more; no other dot.
bool IsValidShortName(std::string_view name);

// The alias NAME~N.EXT of a host name.
std::string Alias(std::string_view host_name, unsigned n);

// The DOS names of the entries of one folder: result i is that of host_names[i]. The host
// names are distinct.
std::vector<std::string> DosNames(const std::vector<std::string>& host_names);

// An entry of a folder as the search sees it. A link that leads nowhere is no entry and is
// not given; a link is given as what it leads to.
enum class Kind { kFile, kDirectory, kSystem };
struct Entry {
  std::string name;
  Kind kind = Kind::kFile;
  std::uint64_t size = 0;
};

// The entries' names, in their order.
std::vector<std::string> NamesOf(const std::vector<Entry>& entries);

struct Found {
  std::string dos_name;
  std::uint64_t size = 0;
};

// The directory search of `mask` with the attribute mask `attr` in a folder of `entries`:
// 0 with the entries found in the order of their DOS names, 18 when none is found, 3 for a
// mask that DOS refuses.
int Search(const std::vector<Entry>& entries, std::string_view mask, std::uint8_t attr,
           std::vector<Found>* found);
// The same with the entries' DOS names given (DosNames of their names).
int Search(const std::vector<Entry>& entries, const std::vector<std::string>& dos_names,
           std::string_view mask, std::uint8_t attr, std::vector<Found>* found);

// The report's line of one entry, without its line end.
std::string EntryLine(std::string_view dos_name, std::uint64_t size);

// The report's catalog block of one search, every line ended by CR LF: the heading, the
// empty marker when nothing matches (18), an entry line each, the closing empty line.
std::string CatalogBlock(std::string_view catalog, int code, const std::vector<Found>& found);

}  // namespace listing_reference
