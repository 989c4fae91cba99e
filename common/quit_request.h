#pragma once
// The quit request: before Setup replaces or removes the programs it writes a job file
// "Morvane.ps" into the working folder whose only line is kJobLine. The assistant takes
// it like a print job; the name it derives from that line shows the request, and it
// ends. The three texts belong together letter for letter: change one, change all.
//
//   kJobLine                "Title = BeEnde dIch, MorvaneA.EXE!"
//   watcher's derived name  " BeEnde dIch, MorvaneA.EXE-.ps"   (contains kWatcherMarker)
//   multi-document text     " BeEnde dIch, MorvaneA" + ".ps"   (equals kCollectName)
//
// The assistant honours the request only from a job file owned by its own user or by
// root, so that nobody else who can write into a shared working folder can end it.

namespace QuitRequest {

// The single line Setup writes.
inline constexpr const char* kJobLine = "Title = BeEnde dIch, MorvaneA.EXE!";

// The normal watcher ends when the derived name contains this.
inline constexpr const char* kWatcherMarker = " BeEnde dIch, MorvaneA";

// Multi-document mode ends when its name text followed by ".ps" equals this.
inline constexpr const char* kCollectName = " BeEnde dIch, MorvaneA.ps";

}  // namespace QuitRequest
