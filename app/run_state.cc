/*
 * Gives the option loops a text field by its key, null standing for the one number, and creates
 * the shared run state on the first call of Run().
 */
#include "app/run_state.h"

namespace listing {

void ConsoleLine(std::string_view text) {
  dos::WriteLine(dos::Output(), text);
  dos::CheckIO("standard output");
}

std::string* TextOption(RunOptionsRecord& options, CommonKey key) {
  switch (key) {
    case kScreen:
      return &options.screen;
    case kOnefile:
      return &options.onefile;
    case kFile:
      return &options.file;
    case kEmptycat:
      return &options.emptycat;
    case kErase:
      return &options.erase;
    case kCountsec:
    case kCommonKeyCount:
      break;
  }
  return nullptr;
}

RunState& Run() {
  static RunState state;
  return state;
}

}  // namespace listing
