// How the program ends on a signal: the files registered here (work files and the copy being
// written) are removed, the front end's restore runs, and the signal then takes its default
// action, so that the parent sees the real cause. SIGXFSZ is ignored: a write past the file-size
// limit then fails with EFBIG, which is reported as a full disk.
#pragma once

#include <csignal>
#include <string>

namespace qv {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF and SIGXCPU. A signal that was ignored when the program started (nohup, a
// background job) stays ignored.
void InstallTerminationHandlers();

// The front end's restore of the terminal, run by the handlers before the program ends; it must
// be async-signal-safe. nullptr: nothing to restore.
void SetTerminalRestore(void (*restore)());

// Registers a host path to remove if a signal ends the program; returns the registration, or -1
// when every place is taken (the file is then simply not removed on a signal).
int RegisterRemovalOnSignal(const std::string& hostPath);
void UnregisterRemovalOnSignal(int registration);

// Holds back the termination signals in the calling thread for as long as the object lives, so
// that a file can be created and registered for removal with no signal in between; a signal
// that came meanwhile takes effect when the object goes. Holds nest.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A registration for as long as the object lives.
class RemovalOnSignal {
 public:
  explicit RemovalOnSignal(const std::string& hostPath)
      : registration_(RegisterRemovalOnSignal(hostPath)) {}
  ~RemovalOnSignal() { UnregisterRemovalOnSignal(registration_); }
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

 private:
  int registration_;
};

}  // namespace qv
