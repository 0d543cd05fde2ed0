#pragma once

#include <QPushButton>
#include <QWidget>

#include <type_traits>

#include "base/Errors.h"
#include "base/Object.h"
#include "ui/wizard/logic/DataConvertController.h"

namespace corvina {

// A control of a page by name; a required one that is missing raises the package's error.
template <class T>
T* FindControl(TObject* page, const char* name, bool required = true) {
  auto* widget = dynamic_cast<QWidget*>(page);
  T* found = widget != nullptr ? widget->findChild<T*>(name) : nullptr;
  if (found == nullptr && required) {
    throw Error(ControlNotFoundText(name, widget != nullptr ? widget->objectName().toStdString() : std::string()));
  }
  return found;
}

// Names a page's control (packages find controls by name); the "..." buttons stay small beside
// their boxes.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  if constexpr (std::is_same_v<T, QPushButton>) {
    if (widget->text() == "...") widget->setFixedWidth(32);
  }
  return widget;
}

inline QString Qs(const std::string& text) { return QString::fromStdString(text); }
inline std::string Ss(const QString& text) { return text.toStdString(); }

}  // namespace corvina
