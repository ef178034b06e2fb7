#pragma once
// The program's start: one instance per user, the program folder and language,
// the data files in order, the splash, the device link and the main window.

#include <memory>
#include <string>
#include <vector>

#include "ui/main/MainDialogs.h"

namespace irt {

class TfrmCat;

// Loads settings and data and makes the main window, shown and ready; null, with
// Error set to the message that ends the program, when a data file fails.
std::unique_ptr<TfrmCat> StartMainWindow(const std::vector<std::string>& Arguments,
                                         std::shared_ptr<IMainDialogs> Dialogs, std::string& Error,
                                         bool ShowSplash = true);

// The whole program: QApplication, single instance, StartMainWindow, event loop.
int RunProgram(int argc, char** argv);

} // namespace irt
