#pragma once

#include "core/zavoriz_widget.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace zavoriz {

class AbstractZavorizWidgetController;
class ServiceRegistry;

// How one kind of dashboard widget is built: the one table that maps a widget kind to its
// controller, its content view and its editor (zavorizWidgetKinds() in the .cpp). A feature that
// provides a kind adds its row there; kinds without a row show a placeholder.
struct ZavorizWidgetKind {
    // The kind's controller, built from the record; empty for kinds that show without one
    // (onboarding, recent sleep and training, drag target).
    std::function<std::shared_ptr<AbstractZavorizWidgetController>(const ZavorizWidget &widget, ServiceRegistry &registry)>
        createController;
    // Whether a registered controller is of the class this kind needs (an edited record may keep
    // its id and change its kind); required with createController.
    std::function<bool(const AbstractZavorizWidgetController &controller)> ownsController;
    // The content view of the record; `controller` is the registered one (nullptr for kinds
    // without). Shown under the title in the widget's card, or full screen.
    std::function<QWidget *(const ZavorizWidget &widget, AbstractZavorizWidgetController *controller, bool isFullScreen)>
        createView;
    // The editor inside the edit-widget panel, for the record on `dashboard`; empty for kinds
    // that are not edited there.
    std::function<QWidget *(const ZavorizWidget &widget, const QString &dashboard)> createEditor;
};

// The row of a kind, or nullptr when no feature provides it yet.
const ZavorizWidgetKind *zavorizWidgetKind(ZavorizWidgetType type);

// The widget's controller in the registry (under AbstractZavorizWidgetController and the
// widget's id): created from the record and registered when none is; a registered one of
// another kind's class is replaced. nullptr for kinds without a controller. UI thread; call it
// only where no view of that id is left that uses the old controller (the host's build).
AbstractZavorizWidgetController *ensureWidgetController(const ZavorizWidget &widget, ServiceRegistry &registry);

}  // namespace zavoriz
