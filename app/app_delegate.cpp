#include "app/app_delegate.h"

#include "app/app_state.h"
#include "app/real_services.h"

namespace quarrix {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
    // The shared state exists before launch finishes, so anything the launch creates can bind to it.
    AppState::makeShared(defaultAppServices(), this);
}

void AppDelegate::applicationDidFinishLaunching() {}

}  // namespace quarrix
