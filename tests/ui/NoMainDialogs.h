#pragma once
// Main-window dialogs that answer as a user who cancels each one, for window
// tests and benchmarks that open no dialog.

#include "ui/main/MainDialogs.h"

namespace irt::test {

class NoMainDialogs : public IMainDialogs {
public:
    std::optional<int32_t> ChooseModel(QWidget*, int32_t) override { return std::nullopt; }
    std::optional<TConfigureValues> Configure(QWidget*) override { return std::nullopt; }
    void About(QWidget*) override {}
    bool AdminLogin(QWidget*) override { return false; }
    bool Update(QWidget*) override { return false; }
    bool OpenUrl(const QString&) override { return true; }
};

} // namespace irt::test
