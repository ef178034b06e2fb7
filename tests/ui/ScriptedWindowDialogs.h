#pragma once
// The main window's file dialogs and editors answered from a script, and the
// batch companion's side of its hand-over, for the window tests.

#include <QLocalSocket>
#include <QTest>
#include <optional>

#include "ui/editors/EditorDialogs.h"
#include "ui/main/FileRoad.h"
#include "support/WaitUntil.h"

namespace irt::test {

class ScriptedFiles : public IFileDialogs {
public:
    QString Next;
    QString OpenFile(QWidget*, const QString&) override { return Next; }
    QString SaveFile(QWidget*, const QString&, const QString&) override { return Next; }
};

// The key lists, page keys and names the window's editors would ask for.
class ScriptedKeyEditors : public IEditorDialogs {
public:
    std::optional<int32_t> ListKey;
    QString ListLabel;
    std::optional<TPageKeyChoice> PageKey;
    TOpenRemote OpenRemote;
    std::optional<int32_t> ChooseProtocol(QWidget*) override { return std::nullopt; }
    std::optional<TPageKeyChoice> ChoosePageKey(QWidget*, const TCurrCodeInfo&) override { return PageKey; }
    std::optional<int32_t> ChooseListKey(QWidget*, const _TPX_Keys&, const QString& Label) override {
        ListLabel = Label;
        return ListKey;
    }
    bool EditMacro(QWidget*, TCurrCodeInfo&, int32_t) override { return false; }
    bool EditKeyIdMaps(QWidget*, TCurrCodeInfo&) override { return false; }
    void ManageKeyNames(QWidget*, const TCurrCodeInfo&, TOpenRemote Open) override { OpenRemote = std::move(Open); }
};

// What the batch companion gets when it sends Line to the window's Server.
inline QByteArray AskBatchCompanion(const QString& Server, const QByteArray& Line) {
    QLocalSocket s;
    s.connectToServer(Server);
    if (!s.waitForConnected(GenerousWaitMs)) return "no connection";
    s.write(Line + "\n");
    s.flush();
    QByteArray got;
    (void)QTest::qWaitFor([&] {
        got += s.readAll();
        return s.state() == QLocalSocket::UnconnectedState;
    }, GenerousWaitMs);
    return got + s.readAll();
}

} // namespace irt::test
