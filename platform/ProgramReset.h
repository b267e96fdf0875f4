// Program-wide state lives in globals of several layers (the settings, the
// dispatcher's argument sources, the key bindings, the document table, the
// file dialog). Each layer registers, beside its globals, how they return
// to their state at start; ResetProgramState runs every registered reset,
// the later layers first, so that documents go before the settings they
// read. A layer that is not linked has no state to reset.
//
// Every test fixture calls ResetProgramState; the program itself never
// needs it. Main thread only.
#pragma once

namespace tev {

using ResetFunction = void (*)();

// Registers a reset from a namespace-scope object beside the state:
//   const ResetRegistration kReset{kLayerCore, [] { ... }};
struct ResetRegistration {
    ResetRegistration(int layer, ResetFunction reset);
};

// The layer numbers, in the order of the folders.
enum ResetLayer : int {
    kLayerPlatform = 0,
    kLayerSettings = 1,
    kLayerCore = 2,
    kLayerKeys = 3,
    kLayerDocuments = 5,
    kLayerApp = 9,
};

void ResetProgramState();

}  // namespace tev
