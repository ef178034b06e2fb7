#pragma once
// Shared fixtures of the window tests: the shipped protocol library in a private
// program folder, models of own keys, scripted message boxes and dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codedata/CodedataFixtures.h"
#include "controls/ControlsTestApp.h"
#include "support/ScriptedBoxes.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"
#include "protocol/ProtocolLibrary.h"
#include "protocol/ProtocolTree.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "ui/main/MainDialogs.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"

namespace irt::test {

// Acts on the window Find returns once it shows, however long a loaded machine
// takes to open it; one that never shows fails the test, and whatever modal
// window is open then is closed so that the test ends. The wait ends with Owner.
template <class T>
void WhenShown(QObject* Owner, std::function<T*()> Find, std::function<void(T*)> Act) {
    auto* poll = new QTimer(Owner);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, Owner, [=] {
        T* found = Find();
        const bool shown = found && found->isVisible();
        if (!shown && since->elapsed() < GenerousWaitMs) return;
        poll->stop();
        poll->deleteLater();
        if (shown) return Act(found);
        ADD_FAILURE() << T::staticMetaObject.className() << " did not show";
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    poll->start(20);
}

// Text typed into a cell of Window's code table as a user does, ended with Enter
// (an empty text deletes the cell's).
inline void TypeIntoCell(TfrmCat& Window, int32_t Row, int32_t Col, const QString& Text) {
    QTableWidget* grid = Window.Form().MyGrid;
    grid->setCurrentCell(Row - 1, Col);
    grid->editItem(grid->item(Row - 1, Col));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor) << "no cell editor";
    editor->selectAll();
    if (Text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// The program started on a copy of the shipped data in Root (its program folder),
// in the first language, shown, with Boxes answering its message boxes.
inline std::unique_ptr<TfrmCat> StartOnShippedCopy(const std::string& Root, std::shared_ptr<IMainDialogs> Dialogs,
                                                   std::shared_ptr<ScriptedBoxes> Boxes, std::string& Error) {
    TestApp();
    std::filesystem::copy(IRT_DATA_DIR, Root + "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    ReleaseLangTexts();
    LanguageNumber = 1;
    std::unique_ptr<TfrmCat> window = StartMainWindow({}, std::move(Dialogs), Error, false);
    if (!window) return window;
    SetMessageBoxes(std::move(Boxes));
    window->show();
    QApplication::processEvents();
    return window;
}

inline void LoadShippedProtocols() {
    FreeProtocolList(ProtocolLibrary);
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", ProtocolLibrary), 0);
}

inline int32_t ParamsOf(const char* Pid) {
    int32_t i = FindProtocolIndex(Pid);
    return i < 0 ? -1 : UserParamCount(*ProtocolLibrary[size_t(i)].View);
}

// N own keys K1..KN (key type 255) on the given pages.
inline TMyModelRecord OwnKeyModel(int32_t Id, uint8_t Family, size_t N, std::vector<const char*> Pages) {
    TMyModelRecord m = MakeNumberedModel(Id, Family, N, std::move(Pages));
    for (size_t i = 0; i < N; ++i) m.Keys[i].KeyType = OwnKeyType;
    return m;
}

// A program folder with the shipped UI texts and scripted message boxes: the
// boxes are compared with what a user reads.
class ShippedTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        LoadShippedProtocols();
        SetMessageBoxes(boxes);
        std::filesystem::copy(std::string(IRT_DATA_DIR) + "/Language.ini", folder.data("Language.ini"));
        ReleaseLangTexts();
    }
    void TearDown() override {
        ReleaseLangTexts();
        SetMessageBoxes(nullptr);
    }
    ProgramFolder folder;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
};

} // namespace irt::test
