/*
 * Prints the current code set's sheet. Print loads the plug-in and resolves its sheet entry;
 * without an entry it asks for a PDF path and draws PrintSheetLines there. With an entry, it finds
 * the model's template and reads the header from data\print.ini. It then calls the plug-in with
 * FieldCallback and those settings, and unloads the library afterwards. EditTemplate takes the
 * same path to the editor entry, with no PDF fallback.
 */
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
constexpr int32_t TxtPluginNotLoadedText = 404;
constexpr int32_t TxtPdfInsteadText = 405;
constexpr int32_t TxtPluginNotPrintedText = 406;
constexpr int32_t TxtPluginNoEditorText = 407;

void Error(const std::string& Text) { ShowMessageBox(Text, "Error", TMsgButtons::Ok); }

// Read anew on each call; missing keys give empty header lines.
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
    // A null or -1 Request, or no field name, leaves the buffer untouched; -1 is returned in every
    // case, as the interface says.
    if (!Request || *Request == -1 || !FieldName) return -1;
    try {
        // Object is the TPrintSettings that Print passes, alive on Print's stack for the whole
        // plug-in call.
        const auto* settings = static_cast<const TPrintSettings*>(Object);
        CopyFieldText(PrintFieldText(CurrCodeInfo, *settings, FieldName), Text, TextSize);
    } catch (...) {
        // On any exception, the plug-in receives an empty text.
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

QFunctionPointer TPrintRoad::pluginEntry(QLibrary& Plugin, const char* Name, const std::string& Otherwise) {
    // With no plug-in file, the result is nullptr and nothing is said, so Print falls straight to
    // the PDF sheet.
    if (!QFileInfo::exists(PluginPath())) return nullptr;
    QFunctionPointer entry = Plugin.load() ? Plugin.resolve(Name) : nullptr;
    // Installed but unusable: said, never passed over in silence.
    if (!entry) {
        const std::string text = GetLangText(TxtPluginNotLoadedText, ToCp936(QDir::toNativeSeparators(PluginPath())));
        Error(Otherwise.empty() ? text : text + "\n" + Otherwise);
    }
    return entry;
}

std::optional<std::string> TPrintRoad::templateFile() {
    // The base template comes from the read folder of data\pm4.frf, and the user's copy goes to
    // its write folder.
    std::optional<std::string> sheet = GetPrintTemplate(Folder(ResolveUserReadPath("data\\pm4.frf")),
                                                        Folder(ResolveUserWritePath("data\\pm4.frf")),
                                                        CurrCodeInfo.ModelName, CurrCodeInfo.PageCount);
    // Without any template there is nothing the plug-in could print or edit.
    if (!sheet) Error(GetLangText(TxtNoTemplate));
    return sheet;
}

bool TPrintRoad::Print() {
    QLibrary plugin(PluginPath());
    auto entry = reinterpret_cast<IrtPrintSheetEntry>(pluginEntry(plugin, PrintSheetEntryName, GetLangText(TxtPdfInsteadText)));
    if (!entry) {
        // An empty path means the user cancelled; false with no message.
        const QString file = AskPdfPath(&w_);
        if (file.isEmpty()) return false;
        if (printPdf(file)) return true;
        Error(GetLangText(TxtSheetNotWritten, ToCp936(QDir::toNativeSeparators(file))));
        return false;
    }
    std::optional<std::string> sheet = templateFile();
    TPrintSettings settings = Settings();
    // Without a template the plug-in is not called; templateFile has already said so, so no second
    // error follows.
    const bool printed = sheet && entry(sheet->c_str(), FieldCallback, &settings) == 0;
    // The library is unloaded only after the entry has returned, so neither the entry nor the
    // callback is used after this.
    plugin.unload();
    if (sheet && !printed) Error(GetLangText(TxtPluginNotPrintedText));
    return printed;
}

bool TPrintRoad::EditTemplate() {
    QLibrary plugin(PluginPath());
    auto entry = reinterpret_cast<IrtEditTemplateEntry>(pluginEntry(plugin, EditTemplateEntryName, {}));
    if (!entry) return false;
    std::optional<std::string> sheet = templateFile();
    const bool ok = sheet && entry(sheet->c_str()) == 0;
    plugin.unload();
    if (sheet && !ok) Error(GetLangText(TxtPluginNoEditorText));
    return ok;
}

// The built-in sheet of every page.
bool TPrintRoad::printPdf(const QString& File) {
    QPdfWriter pdf(File);
    pdf.setTitle(FromCp936(CurrCodeInfo.ModelName));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    // Each line is one sixtieth of the page height.
    const int line = pdf.height() / 60;
    int y = line;
    for (const std::string& t : PrintSheetLines(CurrCodeInfo, Settings())) {
        // A new page starts when the next line would pass the bottom margin.
        if (y > pdf.height() - line) {
            pdf.newPage();
            y = line;
        }
        // Empty strings draw nothing but still move y, giving the blank line.
        if (!t.empty()) p.drawText(0, y, FromCp936(t));
        y += line;
    }
    return p.end();
}

} // namespace irt
