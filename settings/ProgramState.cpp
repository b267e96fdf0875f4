/*
 * Defines the one ProgramState and registers its reset to defaults.
 */
#include "settings/ProgramState.h"

#include "platform/ProgramReset.h"

namespace tev {

ProgramState gProgram;

namespace {
const ResetRegistration kReset{kLayerSettings, [] { gProgram = ProgramState{}; }};
}  // namespace

}  // namespace tev
