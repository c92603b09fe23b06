#pragma once

#include "navigation/view_request.h"

class QWidget;

namespace zavoriz {

// Shows a requested view the way its slot is presented: a kit dialog over the application's
// window, an in-app window (or a page on a mobile-size window), or a pushed page. The views
// come from the view table (page_table.cpp). UI thread.
void openRequestedView(const ViewRequest &request, QWidget *context = nullptr);

// The sign-in form: a page on a mobile-size window, else a dialog.
void showLoginView(QWidget *context);

} // namespace zavoriz
