#include "app/run_state.h"

namespace listing {

void ConsoleLine(std::string_view text) {
  dos::WriteLine(dos::Output(), text);
  dos::CheckIO("standard output");
}

RunState& Run() {
  static RunState state;
  return state;
}

}  // namespace listing
