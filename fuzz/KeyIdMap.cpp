// Key-id map files "data\keyid.map": the input, padded to whole records (a file of
// another size is refused before anything is read), loaded for a model; a save
// keeps every other model's record and leaves the model one.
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
    // The shipped file below AppPath; the user's copy, written by the save, below UserDataPath.
    fuzz::WriteScratchFile("app/data/keyid.map", file.data(), file.size());
    AppPath = fuzz::ScratchFolder() + "app/";
    UserDataPath = fuzz::ScratchFolder() + "user/";
    std::error_code ec;
    std::filesystem::remove_all(UserDataPath, ec);
    const TKeyIdMapResult loaded = LoadKeyIdMap(info);
    if (loaded != TKeyIdMapResult::Ok) return 0;
    FUZZ_CHECK(SaveKeyIdMap(info) == TKeyIdMapResult::Ok);
    Bytes saved;
    FUZZ_CHECK(ReadWholeFile(ResolveUserWritePath("data\\keyid.map"), saved, size_t(1) << 26));
    FUZZ_CHECK(saved.size() % KeyIdMapRecordSize == 0);
    // Records of other models stay byte for byte and in their order; the model has one.
    const uint16_t id = uint16_t(info.ModelId);
    auto others = [id](const Bytes& f) {
        Bytes out;
        for (size_t base = 0; base < f.size(); base += KeyIdMapRecordSize)
            if (uint16_t(f[base] | (f[base + 1] << 8)) != id)
                out.insert(out.end(), f.begin() + std::ptrdiff_t(base),
                           f.begin() + std::ptrdiff_t(base + KeyIdMapRecordSize));
        return out;
    };
    FUZZ_CHECK(others(saved) == others(Bytes(file.begin(), file.end())));
    FUZZ_CHECK(saved.size() == others(saved).size() + KeyIdMapRecordSize);
    TCurrCodeInfo again = info;
    FUZZ_CHECK(LoadKeyIdMap(again) == TKeyIdMapResult::Ok);
    FUZZ_CHECK(again.PageKeyIdMap == info.PageKeyIdMap);
    return 0;
}
