#pragma once
// The system's own Open and Save As dialogs, where it has them (Windows):
// Qt's dialog keeps its state (the folders visited, the view) in the
// registry, and the program writes no settings.

#include "Prompts.h"

#include <optional>

// Shows the system's dialog and puts the path chosen (with "/" between
// names, as Qt spells paths), or nothing when cancelled, into chosen; false,
// without showing anything, where the system has no dialog of its own.
bool SystemFileDialog(QWidget* pOwner, const SFileDialog& dialog, std::optional<QString>& chosen);
