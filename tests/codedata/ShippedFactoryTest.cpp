// The shipped factory database: it loads, its index points at its remotes, and
// its codes, turned into keys of the code set and encoded, identify back as the
// same protocol with the same values.

#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/CodeNumbers.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/SignalIdentify.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

class ShippedFactory : public ::testing::Test {
protected:
    // Loads the protocol library into the global ProtocolLibrary, the key-name sets, the keys data
    // and the remote index, asserting each load's status. Only ReadKeyNameSetFile goes unchecked.
    void SetUp() override {
        ASSERT_EQ(LoadProtocolLibrary(data("sys02.lib"), ProtocolLibrary), LibOk);
        ReadKeyNameSetFile(data("keyname.ini"), KeyNameSets);
        ASSERT_EQ(db.LoadKeysData(data("keysData.rif")), KeysDataOk);
        ASSERT_EQ(db.LoadRemoteDb(data("remote.db")), RemoteDbOk);
    }
    static std::string data(const char* name) { return std::string(IRT_DATA_DIR) + "/" + name; }

    ProgramFolder folder; // restores the globals afterwards
    TFactoryDatabase db;
};

} // namespace

TEST_F(ShippedFactory, IndexPointsAtRemotes) {
    // Every model of the index must resolve its CodeId to a remote, and its device type and brand
    // indexes must lie inside their tables. There is one model per remote id.
    const TMDFYFile& index = db.RemoteDb();
    EXPECT_GE(db.RemoteIds().size(), 80u);
    EXPECT_EQ(index.Models.size(), db.RemoteIds().size());
    EXPECT_GE(index.Brands.size(), 50u);
    for (const TMDFYModel& m : index.Models) {
        EXPECT_GE(db.IndexOfRemoteId(m.CodeId), 0) << m.Name.str();
        EXPECT_LT(m.DeviceTypeIndex, index.DeviceTypes.size()) << m.Name.str();
        ASSERT_GE(m.BrandIndex, 0);
        ASSERT_LT(size_t(m.BrandIndex), index.Brands.size());
    }
    // Every model is counted under its brand.
    EXPECT_EQ(db.GetModelCount(), 1161 + int32_t(index.Models.size()));
    // The code a user types finds the model's remote.
    const TMDFYModel& m = index.Models.back();
    // The typed code is the device type's character followed by the display number zero-padded to
    // four digits. For example, a character C and number 12 give "C0012".
    char text[8];
    std::snprintf(text, sizeof text, "%c%04d", DeviceTypeCodeChar(m.DeviceTypeIndex), CodeIdToDisplayNumber(m.CodeId));
    EXPECT_EQ(db.FindRemoteByCodeText(text), db.IndexOfRemoteId(m.CodeId));
}

// Every key of every remote is encoded from the first UserParamCount of its parameters. The key
// passes when any identification result has the same PID and the same plain values. Failures are
// gathered and reported together after the loop, so one run lists them all.
TEST_F(ShippedFactory, CodesIdentifyBackAsTheirProtocolAndValues) {
    const TMDFYFile& index = db.RemoteDb();
    int checked = 0;
    std::vector<std::string> failures;
    for (size_t i = 0; i < index.Models.size(); ++i) {
        const TMDFYModel& m = index.Models[i];
        _TPX_Keys keys;
        // LoadRemoteAsKeys is given the device type name together with the remote's position,
        // which comes from its CodeId.
        db.LoadRemoteAsKeys(db.GetDeviceTypeName(m.DeviceTypeIndex), db.IndexOfRemoteId(m.CodeId), keys);
        ASSERT_FALSE(keys.empty()) << m.Name.str();
        for (const _TPX_Key& k : keys) {
            EXPECT_FALSE(k.KeyName.empty()) << m.Name.str() << " key " << k.KeyId;
            TProtocolEntry& e = ProtocolLibrary[size_t(k.ProtocolIndex)];
            const TInt64Arr values(k.Params.begin(), k.Params.begin() + UserParamCount(*e.View));
            const UserStrArray wave = encodeWave(*e.View, values);
            TMyParamsListArr results;
            IdentifySignal(wave, e.View->RootRec()->Carrier, results);
            ++checked;
            bool same = false;
            for (const auto& r : results) same = same || (r.PID == e.View->RootRec()->PID && PlainValues(r.Params) == values);
            if (!same) failures.push_back(m.Name.str() + " key " + std::to_string(k.KeyId) + " " + e.View->RootRec()->PID.str());
        }
    }
    EXPECT_GE(checked, 1000);
    for (const auto& f : failures) ADD_FAILURE() << f;
}
