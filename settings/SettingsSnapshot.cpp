#include "settings/SettingsSnapshot.h"

#include <mutex>

#include "platform/ProgramReset.h"

namespace tev {

namespace {

// The snapshot is replaced on the main thread only; the lock makes the
// exchange of the pointer safe against workers taking it.
std::mutex gPublishedMutex;
SettingsSnapshotPtr gPublished = std::make_shared<const SettingsSnapshot>();

// The snapshot of the innermost scope of this thread, null outside any.
thread_local const SettingsSnapshotPtr* tScope = nullptr;

bool sameAsLive(const SettingsSnapshot& s)
{
    return s.settings == gSettings && s.profile == gProfile && s.program == gProgram;
}

}  // namespace

void PublishSettings()
{
    // A worker has no live records to publish.
    if (tScope) return;
    if (sameAsLive(*PublishedSettings())) return;
    auto next = std::make_shared<const SettingsSnapshot>(SettingsSnapshot{gSettings, gProfile, gProgram});
    SettingsSnapshotPtr old;
    {
        std::lock_guard<std::mutex> g(gPublishedMutex);
        old = std::move(gPublished);
        gPublished = std::move(next);
    }
    // `old` is freed here, outside the lock, if no worker holds it.
}

SettingsSnapshotPtr PublishedSettings()
{
    std::lock_guard<std::mutex> g(gPublishedMutex);
    return gPublished;
}

SettingsSnapshotPtr SnapshotForNewThread()
{
    if (tScope) return *tScope;
    PublishSettings();
    return PublishedSettings();
}

SettingsScope::SettingsScope(SettingsSnapshotPtr snapshot)
    : own_(snapshot ? std::move(snapshot) : PublishedSettings()), previous_(tScope)
{
    tScope = &own_;
}

SettingsScope::~SettingsScope()
{
    tScope = previous_;
}

void SettingsScope::replace(SettingsSnapshotPtr snapshot)
{
    if (snapshot) own_ = std::move(snapshot);
}

bool ReadsSettingsSnapshot()
{
    return tScope != nullptr;
}

const Settings& CurrentSettings()
{
    return tScope ? (*tScope)->settings : gSettings;
}

const ProfileRecords& CurrentProfile()
{
    return tScope ? (*tScope)->profile : gProfile;
}

const ProgramState& CurrentProgram()
{
    return tScope ? (*tScope)->program : gProgram;
}

namespace {
// Runs after the resets of the settings layer (the later layers go first):
// the records are back at their defaults, and so is what workers read.
const ResetRegistration kReset{kLayerPlatform, [] { PublishSettings(); }};
}  // namespace

}  // namespace tev
