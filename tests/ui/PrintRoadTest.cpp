// Printing: the field texts as a table, the template name from a model name,
// the test plug-in from the program's plug-in folder, and the PDF fallback.

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/AppPaths.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/main/PrintFields.h"
#include "ui/main/PrintRoad.h"

namespace irt::test {
namespace {

// Worked cases: "Custom12" gives the name of page 1, key 2 ("Power"), and a name with a non-digit
// or no digits gives "". "Brand0" gives page 0's brand; "Brand9" gives "" because the model has
// only two pages. "Page1" gives "DVD". "Company" and "KVTM" give the first and fourth settings.
// "Deskey0" gives the name of the first net key, and a number too large to be a key gives "".
TEST(PrintFields, FieldsAsATableAndNonNumericNamesGiveNothing) {
    TMyModelRecord m = OwnKeyModel(7, 0, 3, {"TV", "DVD"});
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    info.KeySlots[1][2].KeyName = "Power";
    info.Brand[0] = "Acme";
    TPrintSettings s{"Co", "Street", "Mail", "IR-4"};
    struct Case {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"Custom12", "Power"}, {"Custom1x", ""}, {"Customxx", ""}, {"Custom", ""}, {"Brand0", "Acme"},
        {"Brand9", ""},        {"Brand", ""},    {"Page1", "DVD"}, {"Company", "Co"}, {"KVTM", "IR-4"},
        {"Deskey0", std::string(info.NetKeys[0].KeyName.view())}, {"Deskey99999999999", ""}, {"Other", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintFieldText(info, s, c.Name), c.Text) << c.Name;
    // A 4-byte buffer holds three characters and the terminator.
    char small[4];
    CopyFieldText("Power", small, sizeof small);
    EXPECT_STREQ(small, "Pow") << "the buffer size is kept";
}

// The built-in sheet lists every page with the names the user gave its keys.
TEST(PrintFields, TheSheetListsEveryPageWithTheUsersKeyNames) {
    TMyModelRecord m = OwnKeyModel(7, 0, 3, {"TV", "DVD"});
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    info.KeySlots[0][0].ProtocolIndex = 1;
    info.KeySlots[0][0].KeyName = "Lamp on";
    info.KeySlots[1][2].ProtocolIndex = 1;
    // A key whose name is empty is listed by its display name.
    info.KeySlots[1][2].KeyName = "";
    info.Brand[1] = "Acme";
    const std::vector<std::string> lines = PrintSheetLines(info, TPrintSettings{"Co", "", "", "IR-4"});
    const std::vector<std::string> expected{"IR-4", "Co", "", "TV:  ", "    Lamp on", "", "DVD: Acme ",
                                            "    " + info.GetKeyDisplayName(1, 2)};
    EXPECT_EQ(lines, expected);
}

TEST(PrintFields, TemplateNameHasNoPathAndNoTemplateMeansNone) {
    // Each '.' and '/' becomes '_', so "../../" gives six underscores; spaces and '-' stay.
    EXPECT_EQ(TemplateNamePart("../../etc/x"), "______etc_x");
    EXPECT_EQ(TemplateNamePart("IR-4 Universal"), "IR-4 Universal");
    ProgramFolder f;
    const std::string base = f.root() + "base", own = f.root() + "own";
    std::filesystem::create_directories(base);
    std::filesystem::create_directories(own);
    // Without a numbered template in the base folder there is no template.
    EXPECT_FALSE(GetPrintTemplate(base, own, "IR-4", 4));
    // A base template for number 4 is enough. The result is the own folder's file named after the
    // model, with '/' turned into '_', and that file exists afterwards.
    std::ofstream(base + "/pm4.frf") << "four";
    auto t = GetPrintTemplate(base, own, "A/B", 4);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, own + "/pmA_B.frf");
    EXPECT_TRUE(std::filesystem::exists(*t));
}

// Each test uses the IR-family model with brand Acme and one coded key on page 0.
class PrintRoadTest : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        // UsbMode is cleared before the IR-family model is selected.
        UsbMode = false;
        ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
        CurrCodeInfo.Brand[0] = "Acme";
        CurrCodeInfo.KeySlots[0][0].ProtocolIndex = FindProtocolIndex("PID0051");
        window->ShowCodeSet();
    }
    // Copies the test plug-in into the program's plug-in folder, overwriting whatever file is
    // already at PluginPath.
    void installPlugin() {
        std::filesystem::create_directories(AppPath + "/plugins");
        std::filesystem::copy_file(IRT_TEST_PRINT_PLUGIN, TPrintRoad::PluginPath().toStdString(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(PrintRoadTest, ThePluginGetsItsFieldsAndNoTemplateIsSaid) {
    installPlugin();
    // With the pm4 and pm6 templates gone from the read path, Print fails and shows text 100 once.
    for (const char* t : {"pm4.frf", "pm6.frf"}) std::filesystem::remove(ResolveUserReadPath(std::string("data\\") + t));
    EXPECT_FALSE(window->PrintRoad().Print());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(100));

    std::filesystem::create_directories(std::filesystem::path(ResolveUserWritePath("data\\pm4.frf")).parent_path());
    // With a pm4 template in the user's data folder, the test plug-in writes the model's own
    // template path plus ".out". Each field is one "Name=value" line.
    std::ofstream(ResolveUserWritePath("data\\pm4.frf")) << "template";
    EXPECT_TRUE(window->PrintRoad().Print());
    const std::string own = std::filesystem::path(ResolveUserWritePath("data\\pm4.frf")).parent_path().string() +
                            "/pm" + TemplateNamePart(CurrCodeInfo.ModelName) + ".frf";
    std::ifstream in(own + ".out");
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_NE(got.str().find("Brand0=Acme\n"), std::string::npos) << got.str();
    // A non-numeric Deskey name and an unknown field are both written with an empty value.
    EXPECT_NE(got.str().find("Deskeyx=\n"), std::string::npos) << "a non-numeric name gives nothing";
    EXPECT_NE(got.str().find("Page1=DVD\n"), std::string::npos) << got.str();
    EXPECT_NE(got.str().find("Unknown=\n"), std::string::npos);

    // The template editor says the same when there is no template.
    for (const char* t : {"pm4.frf", "pm6.frf"}) {
        std::filesystem::remove(ResolveUserReadPath(std::string("data\\") + t));
        std::filesystem::remove(ResolveUserWritePath(std::string("data\\") + t));
    }
    std::filesystem::remove(own);
    boxes->Shown.clear();
    EXPECT_FALSE(window->PrintRoad().EditTemplate());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(100));
}

// A plug-in that is installed but does not load, or that fails to print, is
// said; the first still leaves the PDF sheet.
TEST_F(PrintRoadTest, APluginThatDoesNotLoadOrPrintIsSaid) {
    std::filesystem::create_directories(AppPath + "/plugins");
    const std::string plugin = TPrintRoad::PluginPath().toStdString();
    // Text in place of a library: loading fails, yet Print returns true because the PDF sheet is
    // still written. The box joins text 404 (with the path) and text 405 with a newline.
    std::ofstream(plugin) << "not a shared library";
    const QString pdf = QString::fromStdString(folder.root() + "sheet.pdf");
    // The PDF path comes from this lambda, so no file dialog opens.
    window->PrintRoad().AskPdfPath = [pdf](QWidget*) { return pdf; };
    boxes->Shown.clear();
    EXPECT_TRUE(window->PrintRoad().Print());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(404, plugin) + "\n" + GetLangText(405));
    EXPECT_TRUE(std::filesystem::exists(pdf.toStdString()));
    boxes->Shown.clear();
    // The template editor has no PDF fallback: it fails, and only text 404 is shown.
    EXPECT_FALSE(window->PrintRoad().EditTemplate());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(404, plugin));

    // The test plug-in fails when it cannot write beside the template.
    installPlugin();
    std::filesystem::create_directories(std::filesystem::path(ResolveUserWritePath("data\\pm4.frf")).parent_path());
    std::ofstream(ResolveUserWritePath("data\\pm4.frf")) << "template";
    const std::string own = std::filesystem::path(ResolveUserWritePath("data\\pm4.frf")).parent_path().string() +
                            "/pm" + TemplateNamePart(CurrCodeInfo.ModelName) + ".frf";
    // A folder in the place of the plug-in's output file makes the plug-in fail, so Print returns
    // false and shows text 406.
    std::filesystem::create_directories(own + ".out");
    boxes->Shown.clear();
    EXPECT_FALSE(window->PrintRoad().Print());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(406));
}

TEST_F(PrintRoadTest, WithoutAPluginTheSheetBecomesAPdf) {
    // With no plug-in file, Print writes the sheet as a PDF.
    std::filesystem::remove(TPrintRoad::PluginPath().toStdString());
    const QString pdf = QString::fromStdString(folder.root() + "sheet.pdf");
    window->PrintRoad().AskPdfPath = [pdf](QWidget*) { return pdf; };
    EXPECT_TRUE(window->PrintRoad().Print());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF".
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));

    // A sheet that cannot be written is said, with the file.
    const QString nowhere = QString::fromStdString(folder.root() + "no-such-folder/sheet.pdf");
    window->PrintRoad().AskPdfPath = [nowhere](QWidget*) { return nowhere; };
    boxes->Shown.clear();
    EXPECT_FALSE(window->PrintRoad().Print());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(341, nowhere.toStdString()));
}

} // namespace
} // namespace irt::test
