#pragma once
// Translating a form from "Data\Language.sil": each line "component.property =
// value" of the form's section sets the Qt counterpart of that property on the
// child whose object name is the component name (the form itself for one part).

#include <QObject>
#include <QString>
#include <cstdint>
#include <string_view>

class QWidget;

namespace irt {

// Applies one translation line to Form; false when nothing took it.
bool SetPropertyText(QWidget* Form, std::string_view Path, const QString& Value);
// Translates Form (named by its object name) into the current language.
void ApplyLanguage(QWidget* Form);
// The same for a given 0-based language index.
void ApplyLanguageIndex(QWidget* Form, int32_t LangIndex);

} // namespace irt
