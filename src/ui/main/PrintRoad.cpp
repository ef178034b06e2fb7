#include "ui/main/PrintRoad.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "ui/FileFolders.h"
#include "ui/QtText.h"
#include "ui/main/MainWindow.h"
#include "ui/main/PrintFields.h"
#include "ui/main/PrintPlugin.h"

namespace irt {

namespace {

constexpr int32_t TxtNoTemplate = 100;
constexpr int32_t TxtSheetNotWritten = 341;

TPrintSettings Settings() {
    IniFile ini(ResolveUserReadPath("data\\print.ini"));
    TPrintSettings s;
    s.Company = ini.ReadString("Print", "company", "");
    s.Address = ini.ReadString("Print", "address", "");
    s.Contact = ini.ReadString("Print", "contact", "");
    s.ModelName = CurrCodeInfo.ModelName;
    return s;
}

// Nothing may leave across the plug-in boundary.
int32_t FieldCallback(void* Object, const char* FieldName, char* Text, int32_t TextSize, int32_t* Request) noexcept {
    if (!Request || *Request == -1 || !FieldName) return -1;
    try {
        const auto* settings = static_cast<const TPrintSettings*>(Object);
        CopyFieldText(PrintFieldText(CurrCodeInfo, *settings, FieldName), Text, TextSize);
    } catch (...) {
        CopyFieldText({}, Text, TextSize);
    }
    return -1;
}

QString AskPdf(QWidget* Parent) {
    return AskSaveFile(Parent, "Sheet", "PDF (*.pdf)", "pdf");
}

std::string Folder(const std::string& File) { return std::filesystem::path(File).parent_path().string(); }

} // namespace

TPrintRoad::TPrintRoad(TfrmCat& Window) : QObject(&Window), AskPdfPath(AskPdf), w_(Window) {}

QString TPrintRoad::PluginPath() {
    return QString::fromStdString(AppPath) + "/plugins/lib" + PrintPluginName + ".so";
}

bool TPrintRoad::Print() {
    QLibrary plugin(PluginPath());
    auto entry = QFileInfo::exists(PluginPath()) && plugin.load()
                     ? reinterpret_cast<IrtPrintSheetEntry>(plugin.resolve(PrintSheetEntryName))
                     : nullptr;
    if (!entry) {
        const QString file = AskPdfPath(&w_);
        if (file.isEmpty()) return false;
        if (printPdf(file)) return true;
        ShowMessageBox(GetLangText(TxtSheetNotWritten, ToCp936(QDir::toNativeSeparators(file))), "Error",
                       TMsgButtons::Ok);
        return false;
    }
    std::optional<std::string> sheet = GetPrintTemplate(Folder(ResolveUserReadPath("data\\pm4.frf")),
                                                        Folder(ResolveUserWritePath("data\\pm4.frf")),
                                                        CurrCodeInfo.ModelName, CurrCodeInfo.PageCount);
    if (!sheet) {
        // Without any template there is nothing the plug-in could print.
        ShowMessageBox(GetLangText(TxtNoTemplate), "Error", TMsgButtons::Ok);
        plugin.unload();
        return false;
    }
    TPrintSettings settings = Settings();
    const bool printed = entry(sheet->c_str(), FieldCallback, &settings) == 0;
    plugin.unload();
    return printed;
}

bool TPrintRoad::EditTemplate() {
    QLibrary plugin(PluginPath());
    if (!QFileInfo::exists(PluginPath()) || !plugin.load()) return false;
    auto entry = reinterpret_cast<IrtEditTemplateEntry>(plugin.resolve(EditTemplateEntryName));
    std::optional<std::string> sheet = GetPrintTemplate(Folder(ResolveUserReadPath("data\\pm4.frf")),
                                                        Folder(ResolveUserWritePath("data\\pm4.frf")),
                                                        CurrCodeInfo.ModelName, CurrCodeInfo.PageCount);
    if (!sheet) ShowMessageBox(GetLangText(TxtNoTemplate), "Error", TMsgButtons::Ok);
    const bool ok = entry && sheet && entry(sheet->c_str()) == 0;
    plugin.unload();
    return ok;
}

// The built-in sheet of every page.
bool TPrintRoad::printPdf(const QString& File) {
    QPdfWriter pdf(File);
    pdf.setTitle(FromCp936(CurrCodeInfo.ModelName));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    const int line = pdf.height() / 60;
    int y = line;
    for (const std::string& t : PrintSheetLines(CurrCodeInfo, Settings())) {
        if (y > pdf.height() - line) {
            pdf.newPage();
            y = line;
        }
        if (!t.empty()) p.drawText(0, y, FromCp936(t));
        y += line;
    }
    return p.end();
}

} // namespace irt
