// Key-id map files "data\keyid.map": the input, padded to whole records (a file of
// another size is refused before anything is read), loaded for a model; a save
// keeps every other model's record.
// Input: model id (16 bits), page count, key count, pad flag, the file.
#include "FuzzSupport.h"
#include "codedata/KeyIdMap.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    TCurrCodeInfo info;
    info.ModelId = int32_t(in.Unsigned(2));
    info.PageCount = uint8_t(in.Small(0, 12));
    info.NetKeys.resize(size_t(in.Small(0, 120)));
    const bool pad = in.Bool();
    const std::string rest = in.Rest();
    std::vector<uint8_t> file(rest.begin(), rest.end());
    if (pad) file.resize((file.size() / KeyIdMapRecordSize + 1) * KeyIdMapRecordSize);
    const std::string path = fuzz::WriteScratchFile("data/keyid.map", file.data(), file.size());
    AppPath = fuzz::ScratchFolder();
    const TKeyIdMapResult loaded = LoadKeyIdMap(info);
    if (loaded != TKeyIdMapResult::Ok) return 0;
    FUZZ_CHECK(SaveKeyIdMap(info) == TKeyIdMapResult::Ok);
    Bytes saved;
    FUZZ_CHECK(ReadWholeFile(path, saved, size_t(1) << 26));
    FUZZ_CHECK(saved.size() % KeyIdMapRecordSize == 0 && saved.size() >= file.size());
    // Records of other models stay byte for byte.
    for (size_t base = 0; base < file.size(); base += KeyIdMapRecordSize) {
        const uint16_t id = uint16_t(file[base] | (file[base + 1] << 8));
        if (id != uint16_t(info.ModelId))
            FUZZ_CHECK(std::equal(file.begin() + std::ptrdiff_t(base),
                                  file.begin() + std::ptrdiff_t(base + KeyIdMapRecordSize),
                                  saved.begin() + std::ptrdiff_t(base)));
    }
    TCurrCodeInfo again = info;
    FUZZ_CHECK(LoadKeyIdMap(again) == TKeyIdMapResult::Ok);
    FUZZ_CHECK(again.PageKeyIdMap == info.PageKeyIdMap);
    return 0;
}
