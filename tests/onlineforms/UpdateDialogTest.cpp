#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <functional>
#include <memory>

#include "FormsFixture.h"
#include "codedata/UiTexts.h"
#include "platform/AtomicFile.h"
#include "support/Screenshots.h"
#include "ui/QtText.h"
#include "ui/online/UpdateDialog.h"

using namespace irt;
using namespace irt::test;

namespace {

class UpdateDialogs : public FormsTest {
protected:
    void offer(const std::string& Name, const Bytes& Data) {
        ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + Name, Data));
    }
    void offerList(const std::string& Files) { offer("up.txt", B("remoteCount=1\r\nsoftid=74\r\n" + Files)); }
    // Shows the dialog as the main window does and waits for its end.
    void runUntilEnd(TfrmUpdate& Dialog) {
        // The end: the button no longer aborts, in whatever language it says so.
        const QString abort = Dialog.Form().BitBtn1->text();
        Dialog.AutoStart = true;
        Dialog.show();
        ASSERT_TRUE(WaitFor([&] { return Dialog.Run() && Dialog.Form().BitBtn1->text() != abort; }))
            << Dialog.Form().Label1->text().toStdString();
    }
    static bool neverStart(const std::string&) { return false; }
    // Body once in each shipped language, with the shipped texts; English after.
    void inEachLanguage(const std::function<void(uint8_t Language)>& Body) {
        for (const char* file : {"Language.ini", "Language.sil"})
            std::filesystem::copy_file(std::string(IRT_DATA_DIR) + "/" + file, AppPath + "data/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        struct English {
            ~English() {
                LanguageNumber = 1;
                ReleaseLangTexts();
            }
        } english;
        for (uint8_t language : {1, 2}) {
            LanguageNumber = language;
            ReleaseLangTexts();
            Body(language);
        }
    }
};

TEST_F(UpdateDialogs, ARefusedFileNameIsShownAsPlainText) {
    offerList("filecount=1\r\nfiledate0=2025\r\nfilename0=<b>x</b>\r\n");
    TfrmUpdate dialog(neverStart);
    EXPECT_FALSE(dialog.Form().BitBtn1->isVisibleTo(&dialog));
    runUntilEnd(dialog);
    QLabel* label = dialog.Form().Label1;
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().contains("Text 426: <b>x</b>")) << label->text().toStdString();
    EXPECT_EQ(dialog.Form().BitBtn1->text(), "Text 42");
    EXPECT_TRUE(dialog.isVisible());
    dialog.Form().BitBtn1->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(UpdateDialogs, ADataFileIsInstalled) {
    Bytes library;
    ASSERT_TRUE(ReadWholeFile(IRT_DATA_DIR "/sys02.lib", library, 1 << 24));
    offer("sys02.lib", library);
    offerList("filecount=1\r\nfiledate0=2025-01-01\r\nfilename0=sys02.lib\r\n");
    TfrmUpdate dialog(neverStart);
    runUntilEnd(dialog);
    EXPECT_EQ(dialog.Form().Label1->text(), "Text 32");
    EXPECT_EQ(dialog.Form().BitBtn1->text(), "Text 43");
    EXPECT_GT(dialog.Form().Gauge_process->value(), 0);
    ASSERT_EQ(dialog.Run()->Report().Installed.size(), 1u);
}

TEST_F(UpdateDialogs, AnUnreachableSiteSaysSo) {
    PointAtNothing();
    TfrmUpdate dialog(neverStart);
    runUntilEnd(dialog);
    EXPECT_EQ(dialog.Form().Label1->text(), "Text 48");
    EXPECT_EQ(dialog.Form().BitBtn1->text(), "Text 42");
}

// A program update without a signature this program can check is saved, not
// run: the dialog says where, in the user's language, naming the folder as it
// is even where code page 936 has no letter for it, and grows until its whole
// text shows, first line and last.
TEST_F(UpdateDialogs, AnUnprovenProgramUpdateSaysWhereItWasSavedInEachLanguage) {
    UserDataPath = dir.folder() + "J\xC3\xB6rg \xC3\x9Cnal/";
    const QString saved = QString::fromUtf8(UserDataPath + "Update/setup.exe");
    offer("setup.exe", B("#!/bin/sh\nexit 0\n"));
    offer("up.txt", B("remoteCount=1\r\nsoftid=75\r\n"));
    inEachLanguage([&](uint8_t language) {
        TfrmUpdate dialog(neverStart);
        runUntilEnd(dialog);
        ASSERT_EQ(dialog.Run()->Outcome(), UpdateRun::TOutcome::ProgramSaved);
        QLabel* label = dialog.Form().Label1;
        EXPECT_EQ(label->text().toStdString(), LangText(420).replace("%s", saved).toStdString());
        EXPECT_TRUE(WaitFor([&] {
            return label->height() >= label->heightForWidth(label->width()) &&
                   label->width() >= label->minimumSizeHint().width();
        })) << label->size().width() << "x" << label->size().height() << " for " << label->heightForWidth(label->width());
        EXPECT_EQ(dialog.Form().Gauge_process->value(), dialog.Form().Gauge_process->maximum()) << "a finished update";
        SaveScreenshot(dialog, QString("update-program-saved-%1").arg(language));
    });
}

// A data file that arrives whole but fails its check is said to have failed
// it: the server's answer was read, and the gauge shows it came in full.
TEST_F(UpdateDialogs, ADataFileThatFailsItsCheckSaysSo) {
    offer("keysData.rif", B("<html><body>Not found</body></html>"));
    offerList("filecount=1\r\nfiledate0=2025-01-01\r\nfilename0=keysData.rif\r\n");
    inEachLanguage([&](uint8_t language) {
        TfrmUpdate dialog(neverStart);
        runUntilEnd(dialog);
        EXPECT_EQ(dialog.Run()->Outcome(), UpdateRun::TOutcome::Failed);
        EXPECT_EQ(dialog.Form().Label1->text().toStdString(),
                  (LangText(427) + "\n" + LangText(426, "keysData.rif")).toStdString());
        EXPECT_EQ(dialog.Form().BitBtn1->text(), LangText(42));
        EXPECT_EQ(dialog.Form().Gauge_process->value(), dialog.Form().Gauge_process->maximum());
        SaveScreenshot(dialog, QString("update-data-failed-check-%1").arg(language));
    });
}

// Once the run has ended, the dialog's one button answers Enter as well as a click.
TEST_F(UpdateDialogs, EnterAnswersTheButton) {
    offerList("filecount=0\r\n");
    TfrmUpdate dialog(neverStart);
    runUntilEnd(dialog);
    ASSERT_TRUE(dialog.Form().BitBtn1->isDefault());
    // A run started again makes the button Abort, which is no default: Enter aborts nothing.
    dialog.StartUpdate();
    EXPECT_FALSE(dialog.Form().BitBtn1->isDefault());
    ASSERT_TRUE(WaitFor([&] { return dialog.Form().BitBtn1->isDefault(); }));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(UpdateDialogs, AbortDuringASlowBodyReturnsWithinASecond) {
    offerList("filecount=0\r\n");
    auto dialog = std::make_unique<TfrmUpdate>(neverStart);
    dialog->AutoStart = true;
    int64_t ms = AbortAfterFirstBytes(std::move(dialog));
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, PromptBound.count());
}

} // namespace
