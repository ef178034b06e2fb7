// The window as a newcomer meets it: the close question, parameter cells, help,
// About, splash, settings, both languages, the device family, disabled commands'
// reasons, no clipped text, and a screenshot of every form in both languages.

#include <gtest/gtest.h>

#include <QUrl>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "codedata/WaitWindow.h"
#include "platform/ProgramInfo.h"
#include "codedata/SharedRoutines.h"
#include "online/LoginLogic.h"
#include "ui/QtMessageBoxes.h"
#include "ui/QtText.h"
#include "support/TempDir.h"
#include "ui/UiFixtures.h"
#include "ui/BrowserFixture.h"
#include "ui/browser/CodeList.h"
#include "ui/browser/InputBrand.h"
#include "ui/dialogs/RemoteCallWindow.h"
#include "ui/search/KeySearch.h"
#include "ui/search/LearnSearch.h"
#include "ui/search/RushSearch.h"
#include "ui/device/AudioDialog.h"
#include "ui/device/TransferDialog.h"
#include "ui/device/UsbWaitBox.h"
#include "ui/editors/CodeEditor.h"
#include "ui/editors/KeyCare.h"
#include "ui/editors/KeyIdMapEditor.h"
#include "ui/editors/KeysSelector.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/ProtocolSelector.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/AboutValues.h"
#include "ui/dialogs/ConfigureDialog.h"
#include "ui/dialogs/ModelSelector.h"
#include "ui/dialogs/SplashForm.h"
#include "ui/dialogs/WaitWindowForm.h"
#include "ui/main/ActionStates.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"
#include "ui/main/SingleInstance.h"
#include "ui/online/DownloadDialog.h"
#include "ui/online/LoginDialog.h"
#include "ui/online/UpdateDialog.h"

namespace irt::test {
namespace {

// Implements IMainDialogs with fixed answers and records what the window asks for. ChooseModel
// never returns a choice but counts its calls, so a test can tell whether the window got past its
// discard question. AdminLogin returns AdminAnswer. OpenUrl records each address and reports
// BrowserInstalled as the outcome.
class Dialogs : public IMainDialogs {
public:
    // Stays 0 while every discard question is answered with something other than Discard; each
    // call to ChooseModel adds one.
    int32_t Choices = 0;
    bool AdminAnswer = true;
    // Every address handed to OpenUrl, in call order, including those reported as not opened.
    std::vector<QString> Opened;
    // The comma operator counts the call first and then returns the empty optional.
    std::optional<int32_t> ChooseModel(QWidget*, int32_t) override { return ++Choices, std::nullopt; }
    std::optional<TConfigureValues> Configure(QWidget*) override { return std::nullopt; }
    void About(QWidget*) override {}
    bool AdminLogin(QWidget*) override { return AdminAnswer; }
    bool Update(QWidget*) override { return false; }
    // When false, OpenUrl still records the address but reports failure, which makes the window
    // show the message that names the guide's file.
    bool BrowserInstalled = true;
    bool OpenUrl(const QString& Url) override { return Opened.push_back(Url), BrowserInstalled; }
};

// Every text a person reads on a form: title, labels, buttons, group and tab
// titles, menus and actions, table headers; keyed by where it sits.
std::map<QString, QString> VisibleTexts(QWidget* Form) {
    // The caption is stored under the key "title". Every other key is the object name plus a
    // suffix, so the two language passes can be compared entry by entry.
    std::map<QString, QString> texts{{"title", Form->windowTitle()}};
    // Hidden widgets are skipped through isVisibleTo, which also works before the form is on
    // screen. A QAction is not a QWidget, so the cast gives null and actions are never filtered by
    // visibility. Texts that are blank after trimming are dropped.
    auto add = [&](const QObject* o, const QString& Key, const QString& Text) {
        auto* w = qobject_cast<const QWidget*>(o);
        if (w && !w->isVisibleTo(Form)) return;
        if (!Text.trimmed().isEmpty()) texts[o->objectName() + Key] = Text;
    };
    for (QLabel* l : Form->findChildren<QLabel*>()) add(l, "", l->text());
    // Buttons without an object name are left out.
    for (QAbstractButton* b : Form->findChildren<QAbstractButton*>())
        if (!b->objectName().isEmpty()) add(b, "", b->text());
    for (QGroupBox* g : Form->findChildren<QGroupBox*>()) add(g, "", g->title());
    // Tab titles are keyed by the tab widget's name followed by the index: tab 0 of PageControl1
    // gets the key "PageControl10".
    for (QTabWidget* t : Form->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) add(t, QString::number(i), t->tabText(i));
    // Each named action gives two entries, "<name>.text" and "<name>.statusTip". Separators and
    // unnamed actions are skipped.
    for (QAction* a : Form->findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->isSeparator()) continue;
        add(a, ".text", a->text());
        add(a, ".statusTip", a->statusTip());
    }
    // Each visible header is keyed by the table name followed by the column number. The model
    // check sits in the loop condition, so a table without a model gives no entries.
    for (QTableView* g : Form->findChildren<QTableView*>())
        for (int c = 0; g->model() && c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c)) add(g, QString::number(c), g->model()->headerData(c, Qt::Horizontal).toString());
    // Status tips of named widgets go under the same ".statusTip" suffix that actions use.
    for (QWidget* w : Form->findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) add(w, ".statusTip", w->statusTip());
    return texts;
}

// Texts that read the same in both languages: symbols, numbers, the product's
// version; and the data a form shows (model and page names, language names).
bool SameInBothLanguages(const QString& Where, const QString& Text) {
    // Keys begin with the object name, so a prefix match covers an item and everything keyed under
    // it; "LanguageItem" covers every language menu entry's text and tip.
    for (const char* data : {"StatusPanel", "labModelName", "LanguageItem", "labVersions", "labUpdate"})
        if (Where.startsWith(data)) return true;
    // After bracketed parts are removed, a text counts as language-neutral unless it still holds
    // two Latin letters in a row. "[1.0] 12" leaves " 12", which does not match, so it may stay
    // the same. "OK" matches, so it must change. The pattern is static and built once.
    static const QRegularExpression letters("[A-Za-z]{2,}");
    return !letters.match(QString(Text).remove(QRegularExpression("\\[[^\\]]*\\]"))).hasMatch();
}

// Labels, buttons and header sections whose text does not fit the room the layout gave them.
std::vector<std::string> ElidedTexts(QWidget* Form) {
    // Each entry reads "objectName: text", so an empty result means nothing was found clipped.
    std::vector<std::string> clipped;
    for (QLabel* l : Form->findChildren<QLabel*>()) {
        // Word-wrapped labels wrap instead of clipping, and labels showing a pixmap have no text
        // width to check, so both are skipped along with hidden and empty labels.
        if (!l->isVisible() || l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        // need is the text advance plus the margin and the frame on both sides. It is compared
        // with the contents width plus both frames plus one pixel of slack. With text 100, margin
        // 0 and frame 1, need is 102: contents 100 allows 103 (fits), contents 98 allows 101
        // (clipped).
        const int need = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + 2 * l->frameWidth();
        if (need > l->contentsRect().width() + 2 * l->frameWidth() + 1) clipped.push_back((l->objectName() + ": " + l->text()).toStdString());
    }
    for (QAbstractButton* b : Form->findChildren<QAbstractButton*>()) {
        // Buttons whose parent is not a widget, and buttons owned by a tab bar (which sizes them
        // itself), are not checked.
        if (!b->isVisible() || b->text().isEmpty() || !qobject_cast<QWidget*>(b->parent())) continue;
        if (qobject_cast<QTabBar*>(b->parent())) continue;
        // A button counts as clipped when its size hint is wider than the width it was given.
        if (b->sizeHint().width() > b->width()) clipped.push_back((b->objectName() + ": " + b->text()).toStdString());
    }
    for (QTableView* g : Form->findChildren<QTableView*>()) {
        if (!g->isVisible() || !g->model()) continue;
        QHeaderView* h = g->horizontalHeader();
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const QString text = g->model()->headerData(c, Qt::Horizontal).toString();
            if (g->isColumnHidden(c) || text.isEmpty()) continue;
            // A header section counts as clipped when it is narrower than its size hint; hidden
            // and untitled columns are skipped.
            if (h->sectionSizeHint(c) > h->sectionSize(c))
                clipped.push_back((g->objectName() + " column " + QString::number(c) + ": " + text).toStdString());
        }
    }
    return clipped;
}

// Commands without a word on what they do: actions without a status tip, and
// buttons (other than a dialog's OK and Cancel) without a status or tool tip.
std::vector<std::string> UntippedCommands(QWidget* Form) {
    // Lists object names. An empty result means every checked action and button says what it does.
    std::vector<std::string> missing;
    // Actions with a submenu, separators, unnamed actions and names starting with "_q_" are not
    // checked; any other action needs a status tip.
    for (QAction* a : Form->findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->objectName().startsWith("_q_") && !a->isSeparator() && !a->menu() &&
            a->statusTip().isEmpty())
            missing.push_back(a->objectName().toStdString());
    for (QAbstractButton* b : Form->findChildren<QAbstractButton*>()) {
        const QString name = b->objectName();
        // Beyond OK and Cancel, unnamed buttons and buttons hidden within the form are exempt; for
        // the others, either a status tip or a tool tip is enough.
        if (name.isEmpty() || name == "btnOk" || name == "btnCancel" || !b->isVisibleTo(Form)) continue;
        if (b->statusTip().isEmpty() && b->toolTip().isEmpty()) missing.push_back(name.toStdString());
    }
    return missing;
}

// The code-database browser on one of its pages, optionally with the search panel open.
std::unique_ptr<QWidget> BrowserOnPage(int Page, bool SearchPanel = false, int SearchTab = 0) {
    // The scripted browser dialogs keep any real dialog from opening. The pages are loaded before
    // one is selected, and the search tab is set even when the panel stays closed.
    auto browser = std::make_unique<TfrmCodeList>(std::make_shared<ScriptedBrowserDialogs>());
    browser->LoadPages();
    browser->Form().PageControl1->setCurrentIndex(Page);
    browser->Form().tcCodeSearch->setCurrentIndex(SearchTab);
    if (SearchPanel) browser->ShowSearchPanel(true);
    return browser;
}

// Starts the main window on a copy of the shipped program in a temporary folder, wired to scripted
// dialogs and message boxes. TearDown puts back the globals the tests change.
class FirstWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // On failure, error carries the reason, which the assertion prints.
        window = StartOnShippedCopy(folder.root(), dialogs, boxes, error);
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        window.reset();
        SetMessageBoxes(nullptr);
        // The browser's waits made a wait window: it goes while Qt is still there.
        SetWaitWindow(nullptr);
        // Tests switch to the USB family and to the second language, so both are reset for the
        // next test.
        UsbMode = false;
        LanguageNumber = 1;
        ReleaseLangTexts();
    }
    void shipHelp() {
        // Help is copied from the build output only on request, so tests that do not call this see
        // the "guide missing" case.
        std::filesystem::copy(std::string(IRT_BUILD_DIR) + "/bin/help", folder.root() + "help",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    void typeInto(int32_t Row, int32_t Col, const QString& Text) { TypeIntoCell(*window, Row, Col, Text); }
    // Rows are counted from 1 here: cell(1, ColPid) reads grid row 0.
    QString cell(int32_t Row, int32_t Col) { return window->Form().MyGrid->item(Row - 1, Col)->text(); }
    // Index 0 is the first language and index 1 the second; switchLanguage(1) leaves
    // LanguageNumber at 2. Processing events lets the new texts apply before anything is checked.
    void switchLanguage(int Index) {
        QAction* item = window->findChild<QAction*>(QString("LanguageItem%1").arg(Index));
        ASSERT_TRUE(item);
        item->trigger();
        QApplication::processEvents();
    }

    ProgramFolder folder;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<Dialogs> dialogs = std::make_shared<Dialogs>();
    // Reset first in TearDown, before the shared globals it uses are cleared.
    std::unique_ptr<TfrmCat> window;
};

// An answer that reads as "keep" never discards: only Discard goes on.
TEST_F(FirstWindowTest, OnlyDiscardLosesTheEdits) {
    // An entry makes the pages count as edited, so changing the model or closing must first ask.
    typeInto(1, ColPid, "0051");
    ASSERT_TRUE(HasEditedPages(CurrCodeInfo));
    // For each answer other than Discard: the chooser is never opened (Choices stays 0), slot 0
    // stays assigned and close is refused. One scripted answer is queued for each question.
    for (TMsgAnswer keep : {TMsgAnswer::No, TMsgAnswer::Cancel, TMsgAnswer::Yes}) {
        boxes->Answers = {keep};
        window->menuSetDesModelClick();
        EXPECT_EQ(dialogs->Choices, 0) << int(keep);
        EXPECT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 0));
        boxes->Answers = {keep};
        EXPECT_FALSE(window->close()) << int(keep);
    }
    boxes->Answers = {TMsgAnswer::Discard};
    // After Discard the chooser opens once, and the next Discard lets the window close.
    window->menuSetDesModelClick();
    EXPECT_EQ(dialogs->Choices, 1);
    boxes->Answers = {TMsgAnswer::Discard};
    EXPECT_TRUE(window->close());
    // Both languages ask whether to discard, not whether to save first.
    EXPECT_NE(GetLangText(106).find("Discard"), std::string::npos);
    // Setting LanguageNumber directly switches the language GetLangText reads, without the menu.
    // FromCp936 turns the stored bytes into a QString for the check.
    LanguageNumber = 2;
    EXPECT_EQ(FromCp936(GetLangText(106)).contains(QString::fromUtf8("先保存")), false);
    EXPECT_TRUE(FromCp936(GetLangText(106)).contains(QString::fromUtf8("放弃")));
}

// The real box carries the verbs, in the user's language, with Cancel the default.
TEST_F(FirstWindowTest, TheDiscardBoxNamesItsButtons) {
    for (int language : {1, 2}) {
        LanguageNumber = uint8_t(language);
        QStringList buttons;
        bool cancelDefault = false;
        QObject scope; // no wait outlives this round's variables
        // Waits for the real modal box. It records the button texts and whether Cancel is the
        // default, saves a screenshot, then clicks Cancel so that Show returns.
        WhenShown<QMessageBox>(&scope, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                               [&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            cancelDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
            box->grab().save(ScreenshotPath(QString("discard-question-%1").arg(language)));
            box->button(QMessageBox::Cancel)->click();
        });
        // The real QtMessageBoxes is used here, not the scripted boxes, so the actual button texts
        // and default are checked.
        QtMessageBoxes real;
        // Show blocks in the box's modal loop until the callback clicks Cancel.
        EXPECT_EQ(real.Show(GetLangText(106), GetLangText(44), TMsgButtons::DiscardCancel), TMsgAnswer::Cancel);
        EXPECT_TRUE(cancelDefault);
        // The box must carry texts 240 and 241 of the language in use as button captions.
        EXPECT_TRUE(buttons.contains(LangText(240)) && buttons.contains(LangText(241))) << buttons.join("|").toStdString();
    }
}

// A box with a short text is still as wide as its caption, which the title bar
// would otherwise cut to "...".
TEST_F(FirstWindowTest, AMessageBoxIsWideEnoughForItsCaption) {
    // A long caption paired with a short message makes the caption set the box's width.
    const QString caption = "Infomation about the remote control programming";
    int width = 0, needed = 0;
    QObject scope;
    WhenShown<QMessageBox>(&scope, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                           [&](QMessageBox* box) {
        width = box->width();
        needed = box->fontMetrics().horizontalAdvance(caption);
        box->grab().save(ScreenshotPath("information-box"));
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageBoxes real;
    EXPECT_EQ(real.Show(GetLangText(24), caption.toStdString(), TMsgButtons::Ok), TMsgAnswer::Ok);
    // The box must be at least 100 pixels wider than the caption's text.
    EXPECT_GE(width, needed + 100);
}

// A cell takes exactly what its element holds, says why it refuses, and shows what is stored.
TEST_F(FirstWindowTest, ParameterCellsSayWhyAndShowWhatIsStored) {
    // A PID is set first so the row has a protocol whose first parameter takes a value. Lower-case
    // input is stored and shown in upper case.
    typeInto(1, ColPid, "0051");
    typeInto(1, ColParam1, "7f");
    EXPECT_EQ(cell(1, ColParam1), "7F");
    // Each rejected entry must give exactly one message and leave the cell at 7F. Too-large values
    // use TxtValueTooLarge with the argument "8", followed by the rejected text. An empty cell
    // gives TxtValueEmpty with nothing appended.
    struct Case {
        const char* Text;
        std::string Message;
    } cases[] = {
        {"1FF", GetLangText(TxtValueTooLarge, "8") + " 1FF"},
        {"FFFFFFFF", GetLangText(TxtValueTooLarge, "8") + " FFFFFFFF"},
        {"123456789", GetLangText(TxtValueTooLarge, "8") + " 123456789"},
        {"G1", GetLangText(TxtNotHexadecimal) + " G1"},
        {"", GetLangText(TxtValueEmpty)},
    };
    for (const Case& c : cases) {
        boxes->Shown.clear();
        typeInto(1, ColParam1, c.Text);
        QApplication::processEvents();
        ASSERT_EQ(boxes->Shown.size(), 1u) << c.Text;
        EXPECT_EQ(boxes->Shown.back(), c.Message);
        EXPECT_EQ(cell(1, ColParam1), "7F") << c.Text;
    }
    // Switching tabs away and back redraws the grid from the stored code set, so the cell and
    // Params[0] show what was really kept.
    window->Form().IRDeviceTab1->SetTabActive(1);
    window->Form().IRDeviceTab1->SetTabActive(0);
    EXPECT_EQ(cell(1, ColParam1), "7F");
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 0x7F);
}

TEST_F(FirstWindowTest, HelpOpensTheGuideOrSaysItIsMissing) {
    // With no guide shipped, there is one message naming index.html and no address is opened.
    window->Form().Help2->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(252, "index.html"));
    EXPECT_TRUE(dialogs->Opened.empty());
    shipHelp();
    // With the guide in place, its local index page is opened and no further message is added.
    window->Form().Help2->trigger();
    ASSERT_EQ(dialogs->Opened.size(), 1u);
    EXPECT_TRUE(dialogs->Opened[0].endsWith("/help/index.html")) << dialogs->Opened[0].toStdString();
    EXPECT_EQ(boxes->Shown.size(), 1u);
    // No web browser to open it: the box names the guide's file.
    dialogs->BrowserInstalled = false;
    window->Form().Help2->trigger();
    ASSERT_EQ(boxes->Shown.size(), 2u);
    // The message names the guide's local file path, taken from the file URL that was handed to
    // OpenUrl.
    EXPECT_EQ(boxes->Shown[1], GetLangText(343, QUrl(dialogs->Opened[0]).toLocalFile().toStdString()));
    // A page for every road, each linked from the contents.
    std::ifstream in(folder.root() + "help/index.html");
    // The whole contents page is read into one string, then searched for each page name.
    const std::string index((std::istreambuf_iterator<char>(in)), {});
    for (const char* page : {"model.html", "pages.html", "codes.html", "transfer.html", "learn.html", "files.html",
                             "online.html", "usb.html"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.root() + "help/" + page)) << page;
        EXPECT_NE(index.find(page), std::string::npos) << page;
    }
    // The USB page says where "USB family" shows: in the title, not the status bar.
    std::ifstream usbPage(folder.root() + "help/usb.html");
    const std::string usb((std::istreambuf_iterator<char>(usbPage)), {});
    EXPECT_NE(usb.find("window title shows"), std::string::npos);
    EXPECT_EQ(usb.find("status bar"), std::string::npos);
}

TEST_F(FirstWindowTest, AboutShowsTheRealVersionDataAndCount) {
    shipHelp();
    // The About values are checked against the program's version and build date, the factory
    // database's code-set count and the data file's date.
    TAboutValues v = LoadAboutValues();
    EXPECT_EQ(v.Version, ProgramVersionText());
    EXPECT_EQ(v.BuildDate, DashDateToSlashDate(ProgramBuildDate()));
    EXPECT_EQ(v.CodeSets, int32_t(FactoryDb.RemoteIds().size()));
    EXPECT_GT(v.CodeSets, 0);
    EXPECT_EQ(v.DataDate, DashDateToSlashDate(FileDateText(folder.root() + "data/keysData.rif")));
    // An open-URL callback that always reports success, so clicking a link shows no message.
    TFrmAbout about([](const QString&) { return true; });
    about.show();
    QApplication::processEvents();
    const QString versions = about.Form().labVersions->text(), update = about.Form().labUpdate->text();
    EXPECT_TRUE(versions.startsWith(ProgramVersionText()));
    EXPECT_FALSE(versions.contains("2017") || update.contains("2016")) << versions.toStdString() << update.toStdString();
    // The update label ends with the code-set count.
    EXPECT_TRUE(update.endsWith(QString::number(v.CodeSets)));
    EXPECT_FALSE(about.Form().imglogin->pixmap().isNull());
    EXPECT_FALSE(about.Form().labLicence->text().isEmpty());
    EXPECT_EQ(ElidedTexts(&about), std::vector<std::string>{});
    about.grab().save(ScreenshotPath("about"));
    // Clicking OK must close the box as accepted.
    QTest::mouseClick(about.Form().btnOk, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// An address no program opens is named, so that the user can open it by hand:
// the About box's web and mail links and the log-in's "Register new".
TEST_F(FirstWindowTest, LinksThatNothingOpensAreNamed) {
    // ScopedValue puts both globals back at the end of the test. InstallInfo is set to its own
    // value, WebWebServerURL to the example server.
    ScopedValue<TInstallInfo> install{InstallInfo, InstallInfo};
    ScopedValue<std::string> server{WebServerURL, "https://share.example"};
    // The surrounding spaces are trimmed before opening, as the expected opened address shows.
    InstallInfo.WebAddress = " https://remotes.example/ir ";
    // The mail link is opened as a mailto: address, while its message names the bare address.
    InstallInfo.EMail = "help@remotes.example";
    std::vector<QString> opened;
    bool opens = false;
    // Records each address and reports opens, which starts false so that every click shows a
    // message.
    auto open = [&](const QString& Url) { return opened.push_back(Url), opens; };
    TFrmAbout about(open);
    about.show();
    QApplication::processEvents();
    boxes->Shown.clear();
    QTest::mouseClick(about.Form().labNetAddress, Qt::LeftButton);
    QTest::mouseClick(about.Form().labemail, Qt::LeftButton);
    ASSERT_EQ(opened, (std::vector<QString>{"https://remotes.example/ir", "mailto:help@remotes.example"}));
    EXPECT_EQ(boxes->Shown, (std::vector<std::string>{GetLangText(402, "https://remotes.example/ir"),
                                                      GetLangText(403, "help@remotes.example")}));
    TfrmInputWebInfo login(open);
    login.show();
    QApplication::processEvents();
    // The log-in's Label3 is its "Register new" link; its message names RegisterPageUrl().
    QTest::mouseClick(login.findChild<QLabel*>("Label3"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 3u);
    ASSERT_EQ(boxes->Shown.size(), 3u);
    EXPECT_EQ(boxes->Shown[2], GetLangText(402, RegisterPageUrl()));
    // Opened: nothing to say.
    opens = true;
    QTest::mouseClick(about.Form().labNetAddress, Qt::LeftButton);
    QTest::mouseClick(login.findChild<QLabel*>("Label3"), Qt::LeftButton);
    // Two more addresses are recorded and no message is added.
    EXPECT_EQ(opened.size(), 5u);
    EXPECT_EQ(boxes->Shown.size(), 3u);
}

TEST_F(FirstWindowTest, SplashShowsTheDrawnPicture) {
    shipHelp();
    // The splash takes the size of the start picture shipped with the help.
    QImage drawn(QString::fromStdString(folder.root() + "help/images/Start.JPG"));
    ASSERT_FALSE(drawn.isNull());
    TFrmLogin splash;
    splash.show();
    QApplication::processEvents();
    EXPECT_EQ(splash.size(), drawn.size());
    // Not a plain box: the picture has light text on a dark ground.
    QImage shot = splash.grab().toImage();
    // A corner pixel and the centre pixel must differ, which a single-colour box would fail.
    EXPECT_NE(shot.pixelColor(10, 10), shot.pixelColor(shot.width() / 2, shot.height() / 2));
    shot.save(ScreenshotPath("splash"));
}

TEST_F(FirstWindowTest, SettingsOpenOnTheFirstTabAndCheckTheProxy) {
    // Direct ignores server and port. Ports 1 to 65535 pass. Zero, 65536, -1, empty and
    // non-numeric ports give TxtProxyPortRange, and a blank server gives TxtProxyServerMissing; 0
    // means the values are accepted.
    struct Case {
        bool Direct;
        const char* Server;
        const char* Port;
        int32_t Message;
    } cases[] = {
        {true, "", "99999999999abc", 0},        {false, "proxy.lan", "8080", 0},
        {false, "proxy.lan", "99999999999abc", TxtProxyPortRange}, {false, "proxy.lan", "0", TxtProxyPortRange},
        {false, "proxy.lan", "65536", TxtProxyPortRange},   {false, "proxy.lan", "65535", 0},
        {false, "proxy.lan", "", TxtProxyPortRange},        {false, "  ", "8080", TxtProxyServerMissing},
        {false, "proxy.lan", "-1", TxtProxyPortRange},
    };
    for (const Case& c : cases) {
        TConfigureValues v;
        v.Direct = c.Direct;
        v.ProxyServer = c.Server;
        v.ProxyPort = c.Port;
        EXPECT_EQ(CheckConfigureValues(v), c.Message) << c.Server << " " << c.Port;
    }
    TFrmConfigure settings;
    settings.show();
    QApplication::processEvents();
    EXPECT_EQ(settings.Form().PageControl1->currentIndex(), 0);
    EXPECT_EQ(ElidedTexts(&settings), std::vector<std::string>{});
    settings.grab().save(ScreenshotPath("settings"));
    // Choosing the proxy with a bad port and pressing Button1 shows the port message and must not
    // close the dialog.
    settings.Form().RadioButton2->setChecked(true);
    settings.Form().LabeledEdit3->setText("proxy.lan");
    settings.Form().LabeledEdit4->setText("99999999999abc");
    boxes->Shown.clear();
    settings.Form().Button1->click();
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(TxtProxyPortRange)});
    EXPECT_TRUE(settings.isVisible()); // stays open on the field to mend
    EXPECT_EQ(settings.result(), 0);

    // The browser's "Search Option" shows the search options alone.
    TFrmConfigure search;
    // Only TabSheet2 may show; TabSheet1 and TabSheet3 are hidden and the language combo is not
    // visible.
    search.ShowSearchOptionsOnly();
    search.show();
    QTabWidget* tabs = search.Form().PageControl1;
    EXPECT_EQ(tabs->currentWidget(), search.Form().TabSheet2);
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(search.Form().TabSheet1)));
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(search.Form().TabSheet3)));
    EXPECT_FALSE(search.Form().ComboBox1->isVisible()) << "no language to choose there";
}

// Every form in the second language: no visible text left in the first, drawn
// with a font that has the glyphs; the language in use stays checked.
TEST_F(FirstWindowTest, TheSecondLanguageCoversEveryForm) {
    using Maker = std::function<std::unique_ptr<QWidget>()>;
    // Maps a screenshot name to a maker. The "main" maker returns null, so the test uses the
    // running main window instead.
    const std::vector<std::pair<QString, Maker>> forms{
        {"main", [] { return std::unique_ptr<QWidget>(); }},
        {"model-selector", [] { return std::make_unique<TfrmModelEdit>(); }},
        {"settings", [] { return std::make_unique<TFrmConfigure>(); }},
        {"settings-search", [] {
             auto form = std::make_unique<TFrmConfigure>();
             form->ShowSearchOptionsOnly();
             return form;
         }},
        {"about", [] { return std::make_unique<TFrmAbout>([](const QString&) { return true; }); }},
        {"login", [] { return std::make_unique<TfrmInputWebInfo>([](const QString&) { return true; }); }},
        {"admin-login", [] { return std::make_unique<TfrmTeleInputWebInfo>(); }},
        {"download", [] { return std::make_unique<TfrmDownShare>(ShareDownload::Mode::ShareList, std::string()); }},
        {"update", [] { return std::make_unique<TfrmUpdate>([](const std::string&) { return false; }); }},
        {"wait", [] { return std::make_unique<Tfrmmsg>(); }},
        {"browser-my", [] { return BrowserOnPage(PageMy); }},
        {"browser-factory", [] { return BrowserOnPage(PageFactory); }},
        {"browser-owner", [] { return BrowserOnPage(PageOwner); }},
        {"browser-shared", [] { return BrowserOnPage(PageShared); }},
        {"browser-search", [] { return BrowserOnPage(PageFactory, true); }},
        {"browser-search-sending", [] { return BrowserOnPage(PageFactory, true, 1); }},
        {"browser-search-learning", [] { return BrowserOnPage(PageFactory, true, 2); }},
        {"input-brand", [] { return std::make_unique<TfrmInputBrand>(TDeviceInfo{"TV", "Sony", "RM-ED009"}); }},
        {"search-key", [] { return std::make_unique<TfrmKeySearch>(); }},
        {"search-sending", [] { return std::make_unique<TfrmRushSearch>(); }},
        {"search-learning", [] { return std::make_unique<TfrmLearSearch>(); }},
        {"remote-call", [] {
             // Static, so the flag outlives the maker's call for as long as the window may read
             // it.
             static std::atomic<bool> cancel{false};
             return std::make_unique<TRemoteCallWindow>(LangText(15), cancel);
         }},
        {"device-transfer", [] { return std::make_unique<TfrmDownProc>(); }},
        {"device-usb-wait", [] { return std::make_unique<TfrmUSBMsg>(); }},
        {"device-audio", [] { return std::make_unique<Tudown_wav>(); }},
        {"editor-codes", [] { return std::make_unique<TfrmCodeEditor>(nullptr); }},
        {"editor-protocol", [] { return std::make_unique<TfrmGeShiSelect>(); }},
        {"editor-macro", [] {
             // The dialog edits what it is given: a copy of the model's codes.
             static TCurrCodeInfo copy;
             // The static copy is refreshed from the current code set each time the form is made.
             copy = CurrCodeInfo;
             return std::make_unique<TfrmReKeySet>(copy, 0);
         }},
        {"editor-key-names", [] { return std::make_unique<TfrmKeyCare>(CurrCodeInfo.ModelId, CurrCodeInfo.NetKeys); }},
        {"editor-key-selector", [] {
             auto form = std::make_unique<TfrmKeysSelector>();
             form->ShowPages(CurrCodeInfo);
             return form;
         }},
        {"editor-key-ids", [] { return std::make_unique<TfrmModelEditor>(CurrCodeInfo); }},
    };
    // The forms that came with the browser and the searches say what their commands do.
    const QStringList newer{"browser", "input-brand", "search", "remote-call", "device", "editor"};
    // For each form name, the texts seen in the first language, keyed as VisibleTexts keys them.
    std::map<QString, std::map<QString, QString>> english;
    for (int language : {1, 2}) {
        // The first pass runs in the first language. The second switches through the menu, and the
        // assertion confirms the switch took.
        if (language == 2) switchLanguage(1);
        ASSERT_EQ(LanguageNumber, language);
        for (const auto& entry : forms) {
            const QString& name = entry.first;
            const auto& make = entry.second;
            std::unique_ptr<QWidget> made = make();
            // A made form is owned by made and destroyed at the end of the iteration; the main
            // window stays.
            QWidget* form = made ? made.get() : window.get();
            form->show();
            QApplication::processEvents();
            std::map<QString, QString> texts = VisibleTexts(form);
            EXPECT_EQ(ElidedTexts(form), std::vector<std::string>{}) << name.toStdString() << " " << language;
            // Forms whose names start with one of the newer prefixes must also give every command
            // a tip.
            if (std::any_of(newer.begin(), newer.end(), [&](const QString& n) { return name.startsWith(n); })) {
                EXPECT_EQ(UntippedCommands(form), std::vector<std::string>{}) << name.toStdString() << " " << language;
            }
            // A dialog is wide enough for its whole title.
            if (made) {
                // Only made dialogs are checked for title width; the main window is not.
                EXPECT_GE(form->width(), form->fontMetrics().horizontalAdvance(form->windowTitle())) << name.toStdString();
            }
            form->grab().save(ScreenshotPath(name + (language == 1 ? "-en" : "-zh")));
            if (language == 1) {
                english[name] = texts;
                continue;
            }
            for (const auto& [where, text] : texts) {
                auto first = english[name].find(where);
                // A text fails only if the same key held the same text in the first language and
                // it does not count as language-neutral. Keys new in the second pass are skipped.
                if (first == english[name].end() || first->second != text || SameInBothLanguages(where, text)) continue;
                ADD_FAILURE() << name.toStdString() << " " << where.toStdString() << " stays \"" << text.toStdString() << "\"";
            }
            // The form's font draws every Chinese letter it shows.
            const QFontMetrics metrics(form->font());
            for (const auto& [where, text] : texts)
                for (QChar ch : text)
                    if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF) {
                        EXPECT_TRUE(metrics.inFont(ch)) << name.toStdString() << " " << where.toStdString();
                        break;
                    }
        }
    }
    // Clicking the language in use keeps it checked.
    QAction* chinese = window->findChild<QAction*>("LanguageItem1");
    // Triggering the language already in use must leave it checked and keep LanguageNumber at 2.
    chinese->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->findChild<QAction*>("LanguageItem1")->isChecked());
    EXPECT_EQ(LanguageNumber, 2);
    // And back: the first language's texts return.
    switchLanguage(0);
    // The first language's captions come back on the main window's actions and menus.
    EXPECT_EQ(window->Form().actRead->text(), "Read");
    EXPECT_EQ(window->Form().File1->title(), "&File");
}

// The browser lives on between showings: it shows the language chosen meanwhile,
// and the first language's texts whole when that comes back.
TEST_F(FirstWindowTest, TheBrowserFollowsALanguageSwitch) {
    // The browser belongs to the select road and persists. Hiding and showing it again is what
    // makes it pick up the current language.
    TfrmCodeList* browser = window->SelectRoad()->Browser();
    auto showAgain = [&] {
        browser->hide();
        browser->show();
        QApplication::processEvents();
    };
    showAgain();
    EXPECT_EQ(browser->windowTitle(), "Remote Database");
    // Snapshot of the first language, compared whole after switching back.
    const std::map<QString, QString> english = VisibleTexts(browser);
    switchLanguage(1);
    showAgain();
    EXPECT_EQ(browser->windowTitle(), QString::fromUtf8("遥控码库"));
    EXPECT_EQ(browser->Action("actCopyNew")->text(), QString::fromUtf8("复制为新码组"));
    // The button and the action it stands for must carry the same status tip.
    EXPECT_EQ(browser->Form().BitBtn11->statusTip(), browser->Action("actCopyNew")->statusTip());
    EXPECT_EQ(browser->Form().tsGrid2->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("设备"));
    EXPECT_EQ(ElidedTexts(browser), std::vector<std::string>{});
    switchLanguage(0);
    showAgain();
    EXPECT_EQ(VisibleTexts(browser), english);
    browser->hide();
}

TEST_F(FirstWindowTest, TheUsbFamilyShowsAndHasNoAudioProgramming) {
    // In the IR family the title lacks text 253 and audio programming is offered.
    EXPECT_FALSE(window->windowTitle().contains(LangText(253)));
    EXPECT_TRUE(window->Form().actAudioProgram->isVisible());
    UsbMode = true;
    // ApplyTexts rereads UsbMode. The title then starts with the program name and version in
    // brackets and ends with " - " and text 253.
    window->ApplyTexts();
    EXPECT_TRUE(window->windowTitle().endsWith(" - " + LangText(253))) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().startsWith(QString("IR Remote Tool [") + ProgramVersionText() + "]"));
    EXPECT_FALSE(window->Form().actAudioProgram->isVisible());
}

// A running copy of Family that counts the activations asked of it.
class SingleInstanceFamily : public ::testing::Test {
protected:
    // Starts a listening instance in the test's temporary folder, tagged with Family, and counts
    // each ActivateRequested signal.
    void run(const QString& Family) {
        TestApp();
        running = std::make_unique<TSingleInstance>(folder, Family);
        ASSERT_TRUE(running->Acquire());
        ASSERT_TRUE(running->Listen());
        QObject::connect(running.get(), &TSingleInstance::ActivateRequested, [this] { ++activations; });
    }
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    std::unique_ptr<TSingleInstance> running;
    int activations = 0;
};

// A second start learns the running copy's family, so that it can say it differs.
TEST_F(SingleInstanceFamily, TheRunningCopyAnswersWithItsFamily) {
    // The running copy is "usb". A second copy of family "ir", on its own thread, fails to
    // acquire, asks the running one to activate and gets back its family.
    ASSERT_NO_FATAL_FAILURE(run("usb"));
    QString family;
    bool answered = false;
    std::thread second([&] {
        TSingleInstance other(folder, "ir");
        answered = !other.Acquire() && other.ActivateRunning(GenerousWaitMs, &family);
    });
    // qWaitFor runs the event loop, so the running copy can read the request while the other
    // thread waits for the answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations > 0; }, GenerousWaitMs));
    second.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(family, "usb");
    EXPECT_EQ(activations, 1);
}

// A running copy that is busy for longer than a moment is waited for, not
// asked again: a second request would bring its window forward twice.
TEST_F(SingleInstanceFamily, ABusyRunningCopyIsAskedOnce) {
    ASSERT_NO_FATAL_FAILURE(run("ir"));
    std::atomic<bool> answered{false};
    std::thread second([&] {
        TSingleInstance other(folder, "ir");
        // answered is set only when acquiring fails and the single activation request succeeds
        // within GenerousWaitMs.
        answered = !other.Acquire() && other.ActivateRunning(GenerousWaitMs);
    });
    // The running copy's window thread is busy: nothing it is sent is read yet.
    QThread::msleep(2500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, GenerousWaitMs));
    second.join();
    QTest::qWait(200); // a late second request would arrive by now
    EXPECT_TRUE(answered);
    // A request sent again would show up as a second activation.
    EXPECT_EQ(activations, 1);
}

TEST_F(FirstWindowTest, CommandsExplainWhyTheyWaitAndLogInsAreConfirmed) {
    // Each named, visible command that does not open a submenu needs a status tip. A disabled one
    // needs a tool tip that spans more than one line.
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->isSeparator() || a->objectName().isEmpty() || a->menu() || !a->isVisible())
            continue;
        EXPECT_FALSE(a->statusTip().isEmpty()) << a->objectName().toStdString();
        if (!a->isEnabled()) {
            EXPECT_TRUE(a->toolTip().contains('\n')) << a->objectName().toStdString();
        }
    }
    // With no current cell, Move Up is disabled and its tip ends with text 257. Once a cell is
    // chosen, the tips end with texts 259 and 258.
    window->Form().MyGrid->setCurrentCell(-1, -1);
    QApplication::processEvents();
    EXPECT_FALSE(window->Form().actMoveUp->isEnabled());
    EXPECT_TRUE(window->Form().actMoveUp->toolTip().endsWith(LangText(257)));
    window->Form().MyGrid->setCurrentCell(0, ColPid);
    EXPECT_TRUE(window->Form().actMoveUp->toolTip().endsWith(LangText(259)));
    EXPECT_TRUE(window->Form().actMoveDel->toolTip().endsWith(LangText(258)));
    // The administrator's log-in: a failed one changes nothing, a good one shows.
    dialogs->AdminAnswer = false;
    window->Form().mnuAdminLogin->trigger();
    EXPECT_FALSE(window->Form().mnuAdminLogin->isChecked());
    dialogs->AdminAnswer = true;
    window->Form().mnuAdminLogin->trigger();
    EXPECT_TRUE(window->Form().mnuAdminLogin->isChecked());
    // A good log-in also puts text 250 in the status bar.
    EXPECT_EQ(window->Form().StatusBar1->currentMessage(), LangText(250));
}

// The main window empty, with a model, and edited; the strip marks the edited page.
TEST_F(FirstWindowTest, MainWindowScreenshotsAndNoClippedText) {
    // A fixed size keeps the screenshots and the clipping check comparable between runs.
    window->resize(1100, 760);
    QApplication::processEvents();
    EXPECT_EQ(ElidedTexts(window.get()), std::vector<std::string>{});
    window->grab().save(ScreenshotPath("main-model"));
    // The table fills the room beside the picture.
    QTableWidget* grid = window->Form().MyGrid;
    int used = 0;
    // The visible columns' widths must add up to at least the viewport width minus 2 pixels.
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) used += grid->columnWidth(c);
    EXPECT_GE(used, grid->viewport()->width() - 2);
    // No page is marked edited before typing. Rows 1 and 2 both belong to page 0, so only page 0
    // becomes edited.
    EXPECT_FALSE(window->Form().IRDeviceTab1->Page(0)->Edited);
    typeInto(1, ColPid, "0051");
    typeInto(1, ColParam1, "12");
    typeInto(2, ColPid, "0051");
    EXPECT_TRUE(window->Form().IRDeviceTab1->Page(0)->Edited);
    EXPECT_FALSE(window->Form().IRDeviceTab1->Page(1)->Edited);
    window->grab().save(ScreenshotPath("main-edited"));
    // The selector is opened on the current model with the main window as parent.
    TfrmModelEdit selector(window.get());
    selector.Prepare(CurrCodeInfo.ModelId);
    selector.show();
    QApplication::processEvents();
    EXPECT_EQ(ElidedTexts(&selector), std::vector<std::string>{});
    selector.grab().save(ScreenshotPath("model-selector"));
    // Grown, the lists and the picture grow with it.
    const int listWidth = selector.Form().tsGrid1->width();
    // Growing the selector by half in each direction must widen its list.
    selector.resize(selector.width() * 3 / 2, selector.height() * 3 / 2);
    QApplication::processEvents();
    EXPECT_GT(selector.Form().tsGrid1->width(), listWidth);
    selector.grab().save(ScreenshotPath("model-selector-large"));
    // Last: a window without a model (it empties the shared code set).
    TfrmCat empty(dialogs);
    // Texts are applied by hand before this second window is shown.
    empty.ApplyTexts();
    empty.resize(1100, 760);
    empty.show();
    QApplication::processEvents();
    EXPECT_EQ(ElidedTexts(&empty), std::vector<std::string>{});
    empty.grab().save(ScreenshotPath("main-empty"));
}

} // namespace
} // namespace irt::test
