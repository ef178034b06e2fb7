#pragma once
// The browser's actions on the user's code database, without a screen: every
// action reloads the file and finds the chosen record again by what the user saw
// (number, device type, brand, model), so that a file changed behind the browser
// never makes an action hit another record. Questions and notes go through the
// core's message boxes.

#include <cstdint>
#include <string>

#include "codedata/FactoryDatabase.h"
#include "codedata/UserDatabase.h"
#include "platform/ByteIO.h"

namespace irt {

// Shown when the chosen record is gone from the file.
inline constexpr std::string_view RecordGoneText = "Error Founded,please restart the program";
// The device information fields of a user record.
inline constexpr size_t MyDeviceTypeChars = 16, MyBrandChars = 32, MyModelChars = 32;

// The record a grid row stood for when it was listed.
struct TMyRecordRef {
    int32_t Index = -1;
    std::string Number, DeviceType, Brand, Model;
};
TMyRecordRef MyRecordRefOf(const TFileMyDataItems& Items, int32_t Index);
// The record's index in a freshly loaded list: at its old place when it is still
// there, else wherever the same number and device information are; -1 when gone.
int32_t RefindMyRecord(const TFileMyDataItems& Items, const TMyRecordRef& Ref);
// Loads the file into Items and refinds the record there; the gone box when it
// is not there.
int32_t ReloadMyRecord(const TMyRecordRef& Ref, TFileMyDataItems& Items);

enum class TRecordAction { Done, Declined, Gone, Duplicate, NotStored };

struct TDeviceInfo {
    std::string DeviceType, Brand, Model;
};
// The bytes each text may take where it is stored: a user record's by default.
struct TDeviceInfoLimits {
    size_t DeviceType = MyDeviceTypeChars, Brand = MyBrandChars, Model = MyModelChars;
};

// Each loads the file into Items first (Items holds the stored list afterwards).
TRecordAction DeleteMyRecordAction(const TMyRecordRef& Ref, TFileMyDataItems& Items);
// Refuses the device information of another record (UI text 60).
TRecordAction RenameMyRecordAction(const TMyRecordRef& Ref, const TDeviceInfo& Info, TFileMyDataItems& Items);
TRecordAction CopyMyRecordAction(const TMyRecordRef& Ref, const TDeviceInfo& Info, TFileMyDataItems& Items);
// Stores keys under the device information, asking before replacing a record
// that has it (UI text 26 with QuestionArg); UI text 25 once stored.
TRecordAction StoreKeysAsMyRecord(const _TPX_Keys& Keys, const TDeviceInfo& Info, const std::string& QuestionArg,
                                  TFileMyDataItems& Items);
// A factory model's remote into the user database.
TRecordAction AddFactoryModelToMy(const TFactoryDatabase& Db, int32_t ModelIndex, TFileMyDataItems& Items);

// What an upload sends: the record as device text and its key count.
struct TUploadFile {
    Bytes File;
    uint8_t KeyCount = 0;
    TDeviceInfo Info;
};
// Nullopt when the record is gone.
bool MyRecordUpload(const TMyRecordRef& Ref, TUploadFile& Upload);
// Sends Upload to share service B as its logged-in administrator, else to share
// service A as its logged-in user, on the remote-call worker (WaitText shown, with
// Cancel). False when nobody is logged in or the user cancelled; else Message
// holds the service's answer, and Accepted, when given, whether the service took
// the file.
bool UploadToShare(const TUploadFile& Upload, const std::string& WaitText, std::string& Message,
                   bool* Accepted = nullptr);

} // namespace irt
