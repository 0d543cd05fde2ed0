#pragma once

#include <QWidget>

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

inline QString Qs(const std::string& text) { return QString::fromStdString(text); }
inline std::string Ss(const QString& text) { return text.toStdString(); }

}  // namespace corvina
