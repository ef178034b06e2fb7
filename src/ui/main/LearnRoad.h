#pragma once
// The window's learning and test sending: near and far learning through the
// adapter, each learned signal into the current row's slot, the USB wait box
// after learning on adapters that cannot be stopped, and a key sent as a test
// with every failure reported.

#include <QObject>
#include <QPushButton>
#include <cstdint>

#include "protocol/IrTypes.h"
#include "device/SingleKeyPacket.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {


class TfrmCat;

class TLearnRoad : public QObject {
    Q_OBJECT
public:
    explicit TLearnRoad(TfrmCat& Window);
    ~TLearnRoad() override;

    // Mode 1 near, 2 far: switches that learning on or off.
    void ToggleLearning(int Mode);
    void StopLearning();
    bool Learning() const;
    // Learning is on: the message that says so, and true. Transfers and test
    // sends are refused while the adapter listens.
    bool LearningRefused() const;
    // A learned signal for the current row.
    void LearnedDataReceived(const UserStrArray& Durations, int32_t Carrier);
    // The test button of a row's slot; true when the device took the packet, or
    // for a macro key when its steps started to go out (they go on a worker, with
    // Cancel in the status bar). Refused while a macro is being sent.
    bool TestSendKey(int32_t Slot);
    // A built test packet to the open device: one over the size the remote takes
    // is refused with its message, and a packet the device does not answer is said.
    bool SendTestPacket(const TSSByteArray& Packet);
    bool MacroSending() const;
    void DeviceChanged(bool Connected);
    // Near learning needs an open device, a model with pages and far learning off;
    // far learning also a device that learns at a distance. A switched-on learning
    // stays enabled, so it can be switched off.
    void UpdateActions();

private:
    bool startMacro(int32_t Slot);
    void macroFinished(size_t Sent, size_t Total, bool Cancelled);
    // The key record of a slot's code, for a test packet.
    TUsbAKeyEx slotKey(int32_t Page, int32_t Slot) const;
    // Key's packet from Library; a packet that cannot be built or is too large is said.
    bool buildPacket(const TMyClientGsList& Library, TUsbAKeyEx& Key);
    bool sendSlot(int32_t Page, int32_t Slot);
    bool sendRawWave(int32_t Page, int32_t Slot);
    // Builds Key's packet from Library and sends it; any failure is said.
    bool sendKey(const TMyClientGsList& Library, TUsbAKeyEx& Key);
    TfrmCat& w_;
    int32_t lastProtocolIndex_ = -1;
    class TMacroSend* macroSend_;
    QPushButton* macroCancel_ = nullptr;
};

} // namespace irt
