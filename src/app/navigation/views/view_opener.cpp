/*
 * Builds the view a request names and shows it as a window, a page or a dialog, depending on how
 * its slot is presented. Only a dialog needs a host widget, which is the caller's context or a
 * fallback from the running application. The sign-in form takes the same path, except on a
 * mobile-size context, where it is pushed as a page directly.
 */
#include "app/navigation/views/view_opener.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_dialog.h"
#include "app/navigation/views/page_table.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace zavoriz {

namespace {

// The caller's widget wins, then the current page stack, then the active window. The result is
// null when none of these exists, for example while no window of the application is active.
QWidget *applicationContext(QWidget *context)
{
    if (context)
        return context;
    if (ZavorizPageStack *stack = ZavorizPageStack::current())
        return stack;
    return QApplication::activeWindow();
}

} // namespace

// Windows and pages fall back to the view's object name when the request has no title; a dialog
// gets the title as it is, even empty. The dialog's width rule only ever raises the minimum: 200
// becomes 360, while 480 stays 480.
void openRequestedView(const ViewRequest &request, QWidget *context)
{
    QWidget *view = makeView(request);
    QWidget *host = applicationContext(context);
    switch (presentationOf(request.slot)) {
    case ViewPresentation::Window:
        ZavorizNavigator::to(view, request.title.isEmpty() ? view->objectName() : request.title);
        return;
    case ViewPresentation::Page:
        MobileNavigationHelper::to(view, request.title.isEmpty() ? view->objectName() : request.title);
        return;
    case ViewPresentation::Dialog:
        // The view has not been handed to a dialog yet, so it is deleted here or it would leak.
        if (!host) {
            delete view;
            return;
        }
        // A dialog's view is at least 360 wide where the window has room; its height is its own.
        if (!isMobileSize(host))
            view->setMinimumWidth(std::max(360, view->minimumWidth()));
        ZavorizDialogOptions options;
        options.title = request.title;
        options.maxWidth = 600;
        logFailures(ZavorizDialog::show(view, host, options), QStringLiteral("A dialog"));
        return;
    }
}

void showLoginView(QWidget *context)
{
    ViewRequest request;
    request.slot = ViewSlot::Login;
    // A null context cannot be measured, so it takes the dialog path below.
    if (context && isMobileSize(context)) {
        request.title = QStringLiteral("Sign in");
        MobileNavigationHelper::push(makeView(request));
        return;
    }
    // The dialog has no title of its own: the view heads its form with "Sign In".
    openRequestedView(request, context);
}

} // namespace zavoriz
