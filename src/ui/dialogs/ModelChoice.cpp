/*
 * Lists and applies remote models. UsbMode, set from the first program argument, picks the family,
 * with IR models having UsbFamily 0 and USB models any other value. ModelListRows keeps each
 * record's position in the record list, so a filtered row still leads back to its record.
 * ApplyModelRecord sets up the current code set and the device set from one record, and remembers
 * the index under the family's own setting.
 */
#include "ui/dialogs/ModelChoice.h"

#include <algorithm>
#include <cstdio>

#include "codedata/ConfigIni.h"
#include "codedata/KeyAliases.h"
#include "codedata/KeyIdMap.h"
#include "device/HidUsbManager.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"

namespace irt {

bool UsbMode = false;

bool UsbModeFromArguments(const std::vector<std::string>& Arguments) {
    return !Arguments.empty() && EqualsNoCaseAscii(Arguments.front(), "usb");
}

std::vector<TModelRow> ModelListRows(const TMyModelRecords& Records, bool UsbMode, const std::vector<int32_t>& Filter) {
    std::vector<TModelRow> rows;
    for (size_t j = 0; j < Records.size(); ++j) {
        const TMyModelRecord& r = Records[j];
        // With records A (IR), B (USB) and C (IR) and UsbMode false, the rows are A with Index 0
        // and C with Index 2.
        if ((r.UsbFamily != 0) != UsbMode) continue;
        if (!Filter.empty() && std::find(Filter.begin(), Filter.end(), r.ModelId) == Filter.end()) continue;
        rows.push_back({r.ModelName.str(), r.ModelId, int32_t(j)});
    }
    return rows;
}

int32_t RowOfModelId(const std::vector<TModelRow>& Rows, int32_t ModelId) {
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].ModelId == ModelId) return int32_t(i);
    return -1;
}

std::string HotMapFileOf(int32_t ModelId) {
    char name[32];
    // The id is cut to 16 bits. Id 419 (0x1A3) gives "data\Model01A3.hmt".
    std::snprintf(name, sizeof name, "data\\Model%04X.hmt", unsigned(ModelId) & 0xFFFFu);
    return ResolveAppPath(name);
}

TAppliedModel ApplyModelRecord(TCurrCodeInfo& Info, const TMyModelRecord& Rec, int32_t Index) {
    Info.ApplyModelFrame(Rec);
    LoadKeyIdMap(Info);
    // ExpectedModelId and the key aliases take Info.ModelId as it stands after ApplyModelFrame.
    ExpectedModelId = uint16_t(Info.ModelId);
    LoadKeyAliases(Info.ModelId);
    Info.ClearAllPages();
    // Device set 0 serves IR models and 1 serves USB models.
    if (HidUsbManager) HidUsbManager->SelectDeviceSet(Info.UsbFamily == 0 ? 0 : 1);
    WriteSetting(Info.UsbFamily != 0 ? CfgModelUSBIdx : CfgModelIdx, Index);
    TAppliedModel shown;
    shown.HasPicture = Rec.PictureSize > 0 && !Rec.Data.empty();
    shown.HotMapFile = HotMapFileOf(Info.ModelId);
    return shown;
}

int32_t ModelRecordOfIndex(TMyModelRecord& Rec, int32_t Index, bool UseFallback) {
    return GetModelRecord(Rec, Index, UseFallback, UsbMode);
}

int32_t RememberedModelIndex() { return ReadSetting(UsbMode ? CfgModelUSBIdx : CfgModelIdx); }

} // namespace irt
