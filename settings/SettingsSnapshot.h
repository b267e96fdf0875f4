// The settings in force, published whole for the threads that are not the
// main thread.
//
// The main thread owns the live records (gSettings, gProfile, gProgram):
// it alone writes them, and after a change it publishes a copy with
// PublishSettings(). A published snapshot is never changed again; a newer
// one replaces it, and whoever still holds the old one keeps it alive.
// A worker reads only a snapshot: the thread that starts it takes one
// (SnapshotForNewThread) and the worker holds it in a SettingsScope for
// its life, or replaces it between its steps with the newest one. Code
// that may run on either side reads through CurrentSettings(),
// CurrentProfile() and CurrentProgram(): the scope's snapshot on a worker,
// the live records on the main thread.
#pragma once

#include <memory>

#include "settings/ProgramState.h"
#include "settings/Settings.h"

namespace tev {

struct SettingsSnapshot {
    Settings settings;
    ProfileRecords profile;
    ProgramState program;
};
using SettingsSnapshotPtr = std::shared_ptr<const SettingsSnapshot>;

// Main thread: makes the live records the published snapshot. Publishing
// records equal to the published ones keeps the old snapshot (a cheap
// call after every command).
void PublishSettings();
// Any thread: the snapshot published last.
SettingsSnapshotPtr PublishedSettings();
// Any thread, for a thread about to be started: the caller's own snapshot
// on a worker, and on the main thread the live records, published first.
SettingsSnapshotPtr SnapshotForNewThread();

// Makes `snapshot` (null: the published one) what the calling thread reads
// for the scope's life (scopes nest: the previous one is back afterwards).
class SettingsScope {
public:
    explicit SettingsScope(SettingsSnapshotPtr snapshot);
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    // Between two steps, holding no reference into the old snapshot; null
    // keeps the one in force.
    void replace(SettingsSnapshotPtr snapshot);

private:
    SettingsSnapshotPtr own_;
    const SettingsSnapshotPtr* previous_;
};

// Whether the calling thread reads a snapshot (it is in a SettingsScope).
bool ReadsSettingsSnapshot();

const Settings& CurrentSettings();
const ProfileRecords& CurrentProfile();
const ProgramState& CurrentProgram();

}  // namespace tev
