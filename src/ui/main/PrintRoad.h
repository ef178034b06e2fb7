#pragma once
// Printing a code sheet: through the print plug-in from the program's own
// plug-in folder when one is installed, else the built-in sheet as a PDF file,
// so that printing works on a fresh install.

#include <QObject>
#include <QString>
#include <functional>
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
    bool printPdf(const QString& File);
    TfrmCat& w_;
};

} // namespace irt
