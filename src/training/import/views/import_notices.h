#pragma once

class QWidget;

namespace zavoriz {

class ManualImportController;

// Shows every notice of the manual import as a toast of the window's toaster, while the window
// lives: "Importing", then one per file ("Imported" with its "View Session" button, "Already
// stored", "Import failed"). UI thread.
void showImportNoticesOf(ManualImportController &import, QWidget *window);

}  // namespace zavoriz
