/*
 * Keeps a registry of layered reset functions, filled by ResetRegistration objects, and runs them
 * all from the highest layer down.
 */
#include "platform/ProgramReset.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tev {

namespace {

// Filled during static initialisation, hence a function-local list.
std::vector<std::pair<int, ResetFunction>>& resets()
{
    static std::vector<std::pair<int, ResetFunction>> list;
    return list;
}

}  // namespace

ResetRegistration::ResetRegistration(int layer, ResetFunction reset)
{
    resets().emplace_back(layer, reset);
}

void ResetProgramState()
{
    std::vector<std::pair<int, ResetFunction>> ordered = resets();
    // Sorting a copy leaves the registry untouched; stable_sort keeps registration order within a
    // layer, and kLayerApp resets run before kLayerPlatform.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [layer, reset] : ordered) reset();
}

}  // namespace tev
