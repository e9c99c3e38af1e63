#pragma once
// Signals as wake-ups: a caught signal is noted and a byte is written to a pipe, so that a wait
// watching the pipe's read end (the toolkit's waits, Toolkit::wakeOn) ends at once. Signal
// dispositions belong to the whole process, so this state is the process's too.
namespace platform {

// A write into a closed pipe or socket (a lost display's) fails with EPIPE instead of ending the
// process at once, before its orderly end. Children start with every signal at its default.
void ignoreBrokenPipes();

// Catches the signal from now on (SIGCHLD only for ended children). Throws PlatformError when
// the pipe cannot be made.
void catchSignal(int signo);

// The pipe's read end (non-blocking), or -1 before the first catchSignal.
int signalDescriptor();

// Empties the pipe; the notes stay for signalArrived.
void drainSignals();

// True once for the arrivals of the signal noted since the last call.
bool signalArrived(int signo);

} // namespace platform
