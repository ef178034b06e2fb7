#pragma once
// Choosing the remote model: the rows the model selector lists, and turning a
// model record into the frame of the current code set (definitions, pages,
// key-id maps, aliases, device set, remembered choice).

#include <cstdint>
#include <string>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"

namespace irt {

// Started with the argument "usb": the USB family's models and settings.
extern bool UsbMode;
// "usb" (any letter case) as the first argument; anything else keeps the IR family.
bool UsbModeFromArguments(const std::vector<std::string>& Arguments);

struct TModelRow {
    std::string Name;
    int32_t ModelId = 0;
    int32_t Index = 0; // position in the record list
};
// The records of the family UsbMode picks, in file order; with a filter only the
// records whose model id it holds.
std::vector<TModelRow> ModelListRows(const TMyModelRecords& Records, bool UsbMode,
                                     const std::vector<int32_t>& Filter = {});
// The row of the first record with ModelId; -1 when none.
int32_t RowOfModelId(const std::vector<TModelRow>& Rows, int32_t ModelId);

// What the window shows of an applied model.
struct TAppliedModel {
    bool HasPicture = false;
    std::string HotMapFile; // real path of "data\Model<id>.hmt"
};

// "data\Model" + the model id as four upper-case hexadecimal digits + ".hmt", below AppPath.
std::string HotMapFileOf(int32_t ModelId);

// Applies the model whole, whatever becomes of its picture: the code set's frame
// with empty pages, its key-id maps and key aliases, the device set of its family,
// and Index remembered as the family's last model.
TAppliedModel ApplyModelRecord(TCurrCodeInfo& Info, const TMyModelRecord& Rec, int32_t Index);

// The record of list index Index of the family UsbMode picks (the family's first
// with UseFallback when there is none); -1 when none. 
int32_t ModelRecordOfIndex(TMyModelRecord& Rec, int32_t Index, bool UseFallback);
// The last model remembered for the family UsbMode picks.
int32_t RememberedModelIndex();

} // namespace irt
