#pragma once

#include "navigation/view_request.h"

#include <QString>

class QWidget;

namespace zavoriz {

// How a requested view is shown.
enum class ViewPresentation { Dialog, Window, Page };

// The thirteen pages of the main window and the views the shell's commands open, made here and
// nowhere else: a feature that provides one replaces its line in page_table.cpp.

// The page at index 0..12 (a new widget, taken over by the caller).
QWidget *makePage(int index);
// The view of a request, and how it is shown.
QWidget *makeView(const ViewRequest &request);
ViewPresentation presentationOf(ViewSlot slot);
// The name of the view that a slot stands for ("TagListDialog").
QString viewSlotName(ViewSlot slot);

} // namespace zavoriz
