#pragma once

class QWidget;

namespace zavoriz {

class ManualImportController;

// Shows every notice of the manual import while the window lives: as a toast of the window's
// toaster ("Importing", and for one file "Imported" with its "View Session" button, "Already
// stored", "Not imported" or "Import failed"), and the result of an import of several files as
// a toast of its counts ("Import finished") and, when some file has something to say, a dialog
// (showImportResult). UI thread.
void showImportNoticesOf(ManualImportController &import, QWidget *window);

}  // namespace zavoriz
