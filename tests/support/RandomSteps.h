// How many steps a random model test takes. The optimised build takes the
// full count; where every memory access is checked (the sanitizer and fuzz
// builds, which define TEV_SANITIZED) the same kinds of step are taken a
// quarter as often, since a fault the model finds shows within the first
// few hundred steps and those builds are there for what the checks add.
#pragma once

namespace tev::test {

constexpr int RandomSteps(int full)
{
#ifdef TEV_SANITIZED
    return full / 4 > 0 ? full / 4 : 1;
#else
    return full;
#endif
}

}  // namespace tev::test
