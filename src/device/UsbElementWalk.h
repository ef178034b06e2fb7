#pragma once
// The order in which the USB-family encoders visit a protocol's elements: the
// root's frames in order, each with its own elements or, for a same or inverse
// frame, the elements of the frame it refers to. A copy or inverse element is
// resolved to the element whose content it sends.

#include <cstdint>
#include <functional>
#include <string>

#include "protocol/ProtocolTree.h"

namespace irt {

struct TUsbWalkItem {
    TMyTeeMode* Frame = nullptr;          // the frame of the root being walked
    TProtocolElementRec* Element = nullptr; // the element met in the walk
    TProtocolElementRec* Content = nullptr; // the element whose content is sent (Element or its source)
    bool IsReference = false;             // Element is a copy or an inverse
    bool Inverse = false;                 // Element is an inverse
    bool InRepeatFrame = false;           // the walking frame repeats
    bool OwnElements = true;              // the frame's own elements, not those of a referenced frame
    bool SameFrameWalk = false;           // walking the frame that a same frame refers to
};

// Visits every element; false with Error set when a frame or element refers to
// one the protocol does not hold, or Visit returns false (Error is Visit's then).
bool WalkUsbElements(const TMyTeeView& View, const std::function<bool(const TUsbWalkItem&)>& Visit,
                     std::string& Error);

// A data element's digit count: its Durations as a decimal integer, 1 to 64.
bool DataDigitCount(const TProtocolElementRec& Element, int32_t& Count);

} // namespace irt
