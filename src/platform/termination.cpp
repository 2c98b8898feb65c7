/*
 * Keeps a fixed table of absolute paths that a signal handler unlinks before the signal ends the
 * process. Registering and unregistering change the table under a mutex; the handler takes no lock
 * and goes by each slot's used flag. It then calls the restore function, if one is set, and raises
 * the signal again.
 */
#include "platform/termination.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace qv {
namespace {

// Fixed places, so that the handler reads nothing that is being allocated or freed.
constexpr int kPlaces = 64;
constexpr std::size_t kPathBytes = 4096;

struct Place {
  volatile std::sig_atomic_t used = 0;
  char path[kPathBytes] = {};
};

Place gPlaces[kPlaces];
std::mutex gPlacesMutex;
void (*volatile gRestore)() = nullptr;

void OnTerminationSignal(int signalNumber) {
  for (Place& place : gPlaces) {
    if (place.used != 0) ::unlink(place.path);
  }
  if (void (*restore)() = gRestore) restore();
  // The handler was reset to the default action, which follows once this handler returns.
  ::raise(signalNumber);
}

constexpr int kTerminationSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kTerminationSignals) sigaddset(&set, signalNumber);
  return set;
}

}  // namespace

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t held = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  // Putting back the saved mask, rather than unblocking, lets holds nest: an inner one leaves the
  // signals blocked for the outer.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  // Keeps a second termination signal from interrupting the handler halfway through its unlinks.
  action.sa_mask = TerminationSignals();
  action.sa_flags = SA_RESETHAND;
  for (const int signalNumber : kTerminationSignals) {
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

void SetTerminalRestore(void (*restore)()) { gRestore = restore; }

int RegisterRemovalOnSignal(const std::string& hostPath) {
  std::error_code ec;
  // An absolute path still names the same file after a change of working directory.
  const std::string path = std::filesystem::absolute(hostPath, ec).string();
  // The longest path that fits has 4095 bytes, as the terminating NUL takes one.
  if (ec || path.size() >= kPathBytes) return -1;
  const std::lock_guard<std::mutex> lock(gPlacesMutex);
  for (int i = 0; i < kPlaces; ++i) {
    Place& place = gPlaces[i];
    if (place.used != 0) continue;
    std::memcpy(place.path, path.c_str(), path.size() + 1);
    // Set after the path is copied, since the handler unlinks whatever slot is marked used.
    place.used = 1;
    return i;
  }
  return -1;
}

void UnregisterRemovalOnSignal(int registration) {
  // The -1 of a failed registration ends here, so RemovalOnSignal can pass its result on
  // unchecked.
  if (registration < 0 || registration >= kPlaces) return;
  const std::lock_guard<std::mutex> lock(gPlacesMutex);
  gPlaces[registration].used = 0;
}

}  // namespace qv
