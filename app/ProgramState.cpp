#include "app/ProgramState.h"

namespace tev {

ProgramState gProgram;

}  // namespace tev
