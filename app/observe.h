// Watching one published value of a QObject: the function gets the value at once and then again
// after every change, on the context's thread, until the context or the object is gone.
//   observe(&state, &AppState::progress, &AppState::progressChanged, this, [this](double p) { … });
#pragma once

#include <QObject>

#include <functional>

namespace quarrix {

template <typename Object, typename Getter, typename Signal, typename Function>
QMetaObject::Connection observe(Object* object, Getter getter, Signal changed, QObject* context, Function function) {
    std::invoke(function, std::invoke(getter, object));
    return QObject::connect(object, changed, context,
                            [object, getter, function] { std::invoke(function, std::invoke(getter, object)); });
}

}  // namespace quarrix
