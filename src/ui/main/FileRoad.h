#pragma once
// The window's roads between the code set and files: a page's device file, the
// project file of all pages, and the History menu's entries. Each load goes
// into a copy of the code set that replaces it only when the load succeeded.

#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace irt {

class TfrmCat;

// The file dialogs of the roads; tests answer them.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // Empty when cancelled.
    virtual QString OpenFile(QWidget* Parent, const QString& Filter) = 0;
    virtual QString SaveFile(QWidget* Parent, const QString& Filter, const QString& Suffix) = 0;
};
std::shared_ptr<IFileDialogs> MakeQtFileDialogs();

class TFileRoad : public QObject {
    Q_OBJECT
public:
    TFileRoad(TfrmCat& Window, std::shared_ptr<IFileDialogs> Dialogs);
    void SetDialogs(std::shared_ptr<IFileDialogs> Dialogs) { dialogs_ = std::move(Dialogs); }

    bool OpenDeviceFile(const std::string& FileName);
    bool SaveDeviceFile(const std::string& FileName);
    bool OpenProject(const std::string& FileName);
    bool SaveProject(const std::string& FileName);
    // The History menu's entry Index; true when it replaced the pages.
    bool OpenHistoryEntry(int32_t Index);

    // The actions: ask for the file, then the above.
    void OpenDeviceFileClick();
    void SaveDeviceFileClick();
    void OpenProjectClick();
    void SaveProjectClick();

private:
    TfrmCat& w_;
    std::shared_ptr<IFileDialogs> dialogs_;
};

} // namespace irt
