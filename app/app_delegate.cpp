#include "app/app_delegate.h"

namespace quarrix {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching() {}

}  // namespace quarrix
