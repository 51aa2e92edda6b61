// The standard error's lines, and the host paths and current folder that they show.
#include <string>

#include "dos/dos.h"
#include "dos/host_names.h"
#include "dos/host_paths.h"
#include "dos/internal.h"
#include "dos/path_lookup.h"
#include "dos/service_call.h"
#include "host/host.h"

namespace dos {
namespace {

using internal::kDiagnosticPrefix;

void Line(std::string_view kind, std::string_view text) {
  // A report line that waits was written before this line comes, and its failure with it.
  internal::WriteWaitingBuffers();
  std::string line;
  line.reserve(kDiagnosticPrefix.size() + kind.size() + text.size());
  line.append(kDiagnosticPrefix).append(kind).append(text);
  internal::WriteDiagnostic(line);
}

}  // namespace

namespace internal {

// The length of the well-formed UTF-8 character at the start of `text` (no overlong form,
// no surrogate, nothing above U+10FFFF), or 0 when it starts with no such character.
std::size_t Utf8Length(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

// A name can hold any byte but "/" and NUL; shown as it is, ESC sequences would move the
// cursor and a CR or LF would start a line that looks like one of ours. Some terminals act
// on the C1 controls too (9Bh is CSI), whether they come as UTF-8 (C2 80 to C2 9F) or as
// single bytes of another code page.
std::size_t EscapeControlBytes(std::string_view text, char* out, std::size_t size) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t used = 0;
  const auto escape = [&](std::string_view bytes) {
    if (used + 4 * bytes.size() > size) return false;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      out[used++] = '\\';
      out[used++] = 'x';
      out[used++] = kHex[byte >> 4];
      out[used++] = kHex[byte & 0xF];
    }
    return true;
  };
  const auto copy = [&](std::string_view bytes) {
    if (used + bytes.size() > size) return false;
    for (const char c : bytes) out[used++] = c;
    return true;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    bool control = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
    if (byte >= 0x80) {
      if (const std::size_t utf8 = Utf8Length(text.substr(pos)); utf8 != 0) {
        length = utf8;
        control = byte == 0xC2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9F;
      }
    }
    const std::string_view bytes = text.substr(pos, length);
    if (!(control ? escape(bytes) : copy(bytes))) break;
    pos += length;
  }
  return used;
}

// Nothing is allocated: the line may report that memory ran out. A line longer than the
// buffer keeps its start.
void WriteDiagnostic(std::string_view line) {
  char shown[8192];
  internal::Ask<&host::HostCalls::diagnostic>(
      std::string_view(shown, EscapeControlBytes(line, shown, sizeof shown)));
}

}  // namespace internal

void Note(std::string_view text) { Line({}, text); }

void Warn(std::string_view text) { Line(internal::kWarningWord, text); }

void VersionLine(std::string_view text) { internal::WriteDiagnostic(text); }

}  // namespace dos
