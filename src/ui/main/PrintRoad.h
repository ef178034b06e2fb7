#pragma once
// Printing a code sheet: through the print plug-in from the program's own
// plug-in folder when one is installed, else the built-in sheet as a PDF file,
// so that printing works on a fresh install.

#include <QLibrary>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace irt {

class TfrmCat;

class TPrintRoad : public QObject {
    Q_OBJECT
public:
    explicit TPrintRoad(TfrmCat& Window);
    // The PDF file of the built-in sheet; tests answer it.
    std::function<QString(QWidget*)> AskPdfPath;
    // True when a sheet was printed (by the plug-in or as a PDF).
    bool Print();
    bool EditTemplate();
    // The plug-in's file, whether it exists or not.
    static QString PluginPath();

private:
    // The plug-in's entry Name, or nullptr. A plug-in that is installed but does
    // not load or lacks the entry is said, with Otherwise added when not empty.
    QFunctionPointer pluginEntry(QLibrary& Plugin, const char* Name, const std::string& Otherwise);
    // The model's template file; its absence is said.
    std::optional<std::string> templateFile();
    bool printPdf(const QString& File);
    TfrmCat& w_;
};

} // namespace irt
