// launcher/windows.h: the app windows that show the pages, and the watchers that
// end the process when its windows are gone. The launcher window's process is
// kept under its own lock (taken alone) so that the board can retire it.
#pragma once
#include <string>

namespace launcher {

inline constexpr const char* launcherProfile = "profile-start";
inline constexpr const char* boardProfile = "profile-board";
inline constexpr const char* launcherWindowSize = "1020,680";
inline constexpr const char* boardWindowSize = "1440,880";

// The launcher window (or the default browser), its watcher and the close watcher.
void openLauncher();
// The board window (or the default browser and the idle loop); retires the
// launcher window. Does nothing with -nobrowser.
void openBoard();
// Opens url in a board window, else the default browser; returns after a pause
// so the browser is on its way before the caller exits.
void openURLFallbackOrApp(const std::string& url);

// "http://127.0.0.1:<page port>/": the windows always use the loopback address.
std::string pageAddress();

} // namespace launcher
