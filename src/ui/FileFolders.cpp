/*
 * Keeps one start folder per kind of file in the settings' "Folders" section: StartFolder reads
 * it, RememberFolder writes the chosen file's folder, and both dialog helpers call them around the
 * dialog.
 */
#include "ui/FileFolders.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "codedata/ConfigIni.h"

namespace irt {

namespace {
constexpr const char* FoldersSection = "Folders";
} // namespace

QString StartFolder(std::string_view Kind) {
    const std::string saved = ConfigIni().ReadString(FoldersSection, Kind, "");
    const QString folder = QFile::decodeName(QByteArray::fromStdString(saved));
    // Falls back to home both when nothing was saved and when the saved folder no longer exists.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void RememberFolder(std::string_view Kind, const QString& File) {
    if (File.isEmpty()) return;
    // Stored in the local file-name encoding as an absolute path, the same encoding StartFolder
    // decodes.
    const QByteArray folder = QFile::encodeName(QFileInfo(File).absolutePath());
    // A line break would end the settings line early.
    if (folder.contains('\n') || folder.contains('\r')) return;
    ConfigIni().WriteString(FoldersSection, Kind, folder.toStdString());
}

QString AskOpenFile(QWidget* Parent, std::string_view Kind, const QString& Filter) {
    const QString file = QFileDialog::getOpenFileName(Parent, QString(), StartFolder(Kind), Filter);
    RememberFolder(Kind, file);
    return file;
}

QString AskSaveFile(QWidget* Parent, std::string_view Kind, const QString& Filter, const QString& Suffix) {
    QFileDialog d(Parent, QString(), StartFolder(Kind), Filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(Suffix);
    // A cancelled dialog gives an empty name, which RememberFolder ignores, so the saved folder
    // stays.
    const QString file =
        d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
    RememberFolder(Kind, file);
    return file;
}

} // namespace irt
