#pragma once
// The dialogs the main window opens, behind one interface so that window tests
// answer them; the program uses the real forms (QtMainDialogs).

#include <QWidget>
#include <memory>
#include <optional>

#include "ui/dialogs/ConfigureValues.h"

namespace irt {

class IMainDialogs {
public:
    virtual ~IMainDialogs() = default;
    // The model selector, the current model preselected: the chosen record's index
    // in the list of records without deleted ones, or nullopt on cancel.
    virtual std::optional<int32_t> ChooseModel(QWidget* Parent, int32_t CurrentModelId) = 0;
    // The same, listing only the models of ModelId (several models share one id).
    virtual std::optional<int32_t> ChooseModelAmong(QWidget* Parent, int32_t ModelId) {
        return ChooseModel(Parent, ModelId);
    }
    // The settings dialog; on OK it has stored the values and hands them over.
    virtual std::optional<TConfigureValues> Configure(QWidget* Parent) = 0;
    virtual void About(QWidget* Parent) = 0;
    // The administrator log-in of share service B; true when it succeeded.
    virtual bool AdminLogin(QWidget* Parent) = 0;
    // The update dialog, started at once; true when a program update was started
    // (the main window then closes).
    virtual bool Update(QWidget* Parent) = 0;
    // Opens a checked address (help document, web page, mail link) with the desktop;
    // false when no program could open it.
    virtual bool OpenUrl(const QString& Url) = 0;
};

std::shared_ptr<IMainDialogs> MakeQtMainDialogs();

} // namespace irt
