// launcher/windows.h: the app windows that show the pages, and the lifetime rules
// that end the process when its windows are gone.
#pragma once
#include <string>

namespace launcher {

void openLauncher();
void openBoard();
// Opens url in an app window, else the default browser; returns after a pause.
void openURLFallbackOrApp(const std::string& url);

} // namespace launcher
