#pragma once
// What the image benchmarks share: the shipped protocol library and a model
// frame with every key code from 1 up.

#include <cstdlib>
#include <string>

#include "codedata/ModelFile.h"
#include "protocol/ProtocolLibrary.h"

namespace irt::bench {

inline TMyClientGsList& ShippedLibrary() {
    static TMyClientGsList lib;
    static bool loaded = LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib) == LibOk;
    if (!loaded) std::abort();
    return lib;
}

inline TMyModelRecord FullModel(uint8_t Family, uint8_t Pages, uint8_t Keys) {
    TMyModelRecord m;
    m.ModelName = "Bench";
    m.UsbFamily = Family;
    m.PageCount = Pages;
    m.KeyCount = Keys;
    for (size_t i = 0; i < Keys; ++i) {
        m.Keys[i].Name = "K" + std::to_string(i);
        m.Keys[i].KeyCode = uint8_t(i + 1);
        m.Keys[i].KeyIndex = int16_t(i + 1);
    }
    for (size_t p = 0; p < Pages; ++p) m.PageNames[p] = "P" + std::to_string(p);
    return m;
}

} // namespace irt::bench
