#include "settings/ProgramState.h"

namespace tev {

ProgramState gProgram;

}  // namespace tev
