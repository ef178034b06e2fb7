#pragma once
// The user's database in the states a user can meet: damaged, and the box that
// then says so.

#include <filesystem>
#include <string>

#include "codedata/MyDatabaseNotes.h"
#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "platform/AtomicFile.h"

namespace irt::test {

// A user database whose stored size no longer matches the file.
inline void DamageUserDatabase() {
    Bytes file = WriteMyDatabaseBytes({}, 1.0);
    file.push_back(0);
    const std::string path = MyDatabaseWritePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileAtomic(path, file);
}

// The damaged-file box with its offer to set the file at Path aside.
inline std::string DamagedOffer(const std::string& Path) {
    return GetLangText(MyDatabaseDamagedText, Path) + "\n\n" + GetLangText(MyDatabaseSetAsideText, Path + ".damaged");
}

} // namespace irt::test
