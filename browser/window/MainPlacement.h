#pragma once
// The main window's place on the screen across restarts: section "Main" of the options keeps
// its placement text ("Placement") and its window state ("WindowState", applied at the first
// activation).

class QWidget;
class TWendlarixOptions;

// Puts Window where "Placement" says; without a stored placement the window keeps its own.
void RestoreMainPlacement(QWidget* Window, TWendlarixOptions* Options);
// Writes "Placement" and "WindowState" (0 normal, 1 minimised, 2 maximised).
void SaveMainPlacement(QWidget* Window, TWendlarixOptions* Options);
